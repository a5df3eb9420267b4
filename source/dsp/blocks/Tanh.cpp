#include "dsp/blocks/Tanh.h"

#include <limits>

namespace Quorvane::detail
{

namespace
{
    /** e^(1/d) by its series, in extended precision, for the tables' row steps. */
    constexpr long double expOfReciprocal(int d)
    {
        long double sum = 1, term = 1;
        for (int n = 1; n < 30; ++n)
        {
            term = term / d / n;
            sum += term;
        }
        return sum;
    }

    // Built at compile time in extended precision, so the table is plain read-only data.
    constexpr TanhTable makeTanhTable()
    {
        using Real = long double;
        TanhTable table {};

        // e^(2a) at a = j/32 is the j-th power of e^(1/16).
        const Real step = expOfReciprocal(16);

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

        // e^(2a) at a = j/128 is the j-th power of e^(1/64).
        const Real step = expOfReciprocal(64);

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


namespace
{
    using Real = long double;

    constexpr Real expOf(Real x)
    {
        Real sum = 1, term = 1;
        for (int n = 1; n < 400 && term > sum * 1e-22L; ++n)
        {
            term = term * x / n;
            sum += term;
        }
        return sum;
    }

    // Built at compile time in extended precision, so the table is plain read-only data.
    constexpr FeedbackTanhTable makeFeedbackTanhTable()
    {
        FeedbackTanhTable table {};
        table.rows[0][1] = 1;
        table.rows[0][3] = -1.0 / 3.0;

        for (int segment = 0; segment < feedbackTanhSegments; ++segment)
        {
            const int octave = feedbackTanhLowestOctave + segment / feedbackTanhSegmentsPerOctave;
            Real scale = 1;
            for (int k = 0; k < (octave < 0 ? -octave : octave); ++k)
                scale = octave < 0 ? scale / 2 : scale * 2;
            const Real width = scale / feedbackTanhSegmentsPerOctave;
            const Real middle = scale + width * (segment % feedbackTanhSegmentsPerOctave) + width / 2;

            // Taylor coefficients of tanh around the middle.
            Real d[4] {};
            tanhTaylor(expOf(2 * middle), d);

            // The cubic in (a - middle) as a cubic in a.
            constexpr Real binomial[4][4] = { { 1, 0, 0, 0 }, { 1, 1, 0, 0 }, { 1, 2, 1, 0 }, { 1, 3, 3, 1 } };
            for (int k = 0; k < 4; ++k)
            {
                Real c = 0, power = 1; // (-middle)^(n - k)
                for (int n = k; n < 4; ++n)
                {
                    c += d[n] * binomial[n][k] * power;
                    power *= -middle;
                }
                table.rows[segment + 1][k] = (double) c;
            }
        }

        table.rows[feedbackTanhSegments + 1][0] = 1;
        for (double& c : table.rows[feedbackTanhSegments + 2])
            c = std::numeric_limits<double>::quiet_NaN();
        return table;
    }
} // namespace

extern const FeedbackTanhTable feedbackTanhTable;
constexpr FeedbackTanhTable feedbackTanhTable = makeFeedbackTanhTable();

} // namespace Quorvane::detail
