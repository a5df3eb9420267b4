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
            tanhTaylor(p, c);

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
            tanhTaylor(p, c);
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
