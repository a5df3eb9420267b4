#include "dsp/kernels/Ring.h"

#include <algorithm>

namespace Quorvane::Ring
{

uint32_t stepForX(double x, double phaseFactor) noexcept
{
    return phaseIncrement(noteToHz(curve(x, 36.0, 107.0, 1.0)), phaseFactor);
}

void State::reset()
{
    mix = 0.0;
    phase = 0;
    phaseFactor = safeDivide(4294967296.0, sr);
    stepOf = 0.0;
    step = stepForX(0.0, phaseFactor);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    if (n > 0 && isConstant(in[3], n) && isSettled(mix, in[3][0], c))
        run<true>(in, out, n, c);
    else
        run<false>(in, out, n, c);
}

template <bool mixHeld>
void State::run(const double* const* in, double* const* out, int n, double c)
{
    const double* x = in[2];
    const double* y = in[3];

    // The carrier for a chunk first, then each channel as plain array arithmetic.
    constexpr int chunkLength = 64;
    double carrier[chunkLength], mixes[chunkLength];

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min(chunkLength, n - start);
        uint32_t p = phase;
        if (isConstant(x + start, m))
        {
            if (x[start] != stepOf)
            {
                stepOf = x[start];
                step = stepForX(stepOf, phaseFactor);
            }
            const uint32_t s = step;
            for (int i = 0; i < m; ++i, p += s)
                carrier[i] = table.fastValue(p);
        }
        else
        {
            for (int i = 0; i < m; ++i)
            {
                const double xi = x[start + i];
                if (xi != stepOf)
                {
                    stepOf = xi;
                    step = stepForX(xi, phaseFactor);
                }
                carrier[i] = table.fastValue(p);
                p += step;
            }
        }
        phase = p;

        if constexpr (mixHeld)
        {
            const double held = mix;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double* a = in[ch] + start;
                double* b = out[ch] + start;
                for (int i = 0; i < m; ++i)
                    b[i] = a[i] + (carrier[i] * a[i] - a[i]) * held;
            }
        }
        else
        {
            double smoothed = mix;
            for (int i = 0; i < m; ++i)
                mixes[i] = smoothed = smooth(smoothed, y[start + i], c);
            mix = smoothed;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double* a = in[ch] + start;
                double* b = out[ch] + start;
                for (int i = 0; i < m; ++i)
                    b[i] = a[i] + (carrier[i] * a[i] - a[i]) * mixes[i];
            }
        }
    }
}

} // namespace Quorvane::Ring
