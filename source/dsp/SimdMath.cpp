#include "dsp/SimdMath.h"

namespace Quorvane::detail
{

namespace
{
    // Built at compile time in extended precision, so the table is plain read-only data.
    constexpr TanhTable makeTanhTable()
    {
        using Real = long double;
        TanhTable table {};

        // e^(1/16) by its series; e^(2a) at a = j/32 is its j-th power.
        Real step = 1, term = 1;
        for (int n = 1; n < 30; ++n)
        {
            term = term / 16 / n;
            step += term;
        }

        Real p = 1; // e^(2a)
        for (int row = 0; row < tanhNumRows; ++row)
        {
            Real c[tanhNumCoefficients] {};
            c[0] = (p - 1) / (p + 1);       // tanh a
            c[1] = 4 * p / ((p + 1) * (p + 1)); // 1 - tanh^2 a, without the cancellation

            // tanh' = 1 - tanh^2 gives (n + 1) c[n + 1] = -sum c[k] c[n - k] for n >= 1.
            for (int n = 1; n + 1 < tanhNumCoefficients; ++n)
            {
                Real sum = 0;
                for (int k = 0; k <= n; ++k)
                    sum += c[k] * c[n - k];
                c[n + 1] = -sum / (n + 1);
            }

            // Coefficients for u = 32 (a - j/32).
            Real scale = 1;
            for (int n = 0; n < tanhNumCoefficients; ++n)
            {
                table.rows[row][n] = (double) (c[n] * scale);
                scale /= tanhRowsPerUnit;
            }

            p *= step;
        }
        return table;
    }

    /** The cubic rows of tanhLoopTable, from the same recurrence. */
    constexpr TanhLoopTable makeTanhLoopTable()
    {
        using Real = long double;
        TanhLoopTable table {};

        // e^(1/64) by its series; e^(2a) at a = j/128 is its j-th power.
        Real step = 1, term = 1;
        for (int n = 1; n < 30; ++n)
        {
            term = term / 64 / n;
            step += term;
        }

        Real p = 1; // e^(2a)
        for (int row = 0; row < tanhLoopNumRows; ++row)
        {
            Real c[4] {};
            c[0] = (p - 1) / (p + 1);
            c[1] = 4 * p / ((p + 1) * (p + 1));
            for (int n = 1; n + 1 < 4; ++n)
            {
                Real sum = 0;
                for (int k = 0; k <= n; ++k)
                    sum += c[k] * c[n - k];
                c[n + 1] = -sum / (n + 1);
            }
            Real scale = 1;
            for (int n = 0; n < 4; ++n)
            {
                table.rows[row][n] = (double) (c[n] * scale);
                scale /= tanhLoopRowsPerUnit;
            }
            p *= step;
        }
        return table;
    }
} // namespace

extern const TanhTable tanhTable;
constexpr TanhTable tanhTable = makeTanhTable();

extern const TanhLoopTable tanhLoopTable;
constexpr TanhLoopTable tanhLoopTable = makeTanhLoopTable();

} // namespace Quorvane::detail
