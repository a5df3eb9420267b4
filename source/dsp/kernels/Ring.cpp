// Plain per-sample reference: PlainRing in tests/dsp/references/PlainModulation.h.
#include "dsp/kernels/Ring.h"

#include "dsp/HotLoop.h"

#include <algorithm>

namespace Quorvane::Ring
{

namespace
{
    uint32_t stepForX(double x, double phaseFactor) noexcept
    {
        return phaseIncrement(noteToHz(curve(x, 36.0, 107.0, 1.0)), phaseFactor);
    }

    constexpr int chunkLength = decltype(State::mixGlide)::length;
} // namespace

void State::reset()
{
    mix = 0.0;
    phase = 0;
    phaseFactor = safeDivide(4294967296.0, sampleRate);
    stepOf = 0.0;
    step = stepForX(0.0, phaseFactor);
    mixGlide.prepare(slide(60.0));
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double* x = in[2];
    const double* y = in[3];
    const bool mixHeld = isConstant(y, n) && n > 0 && isSettled(mix, y[0], c);

    // The carrier for a chunk first, then each channel as plain array arithmetic. A mix gliding
    // towards a Y held over the chunk takes its closed form (HeldGlide): the output stays
    // within 2e-13 of the per-sample steps (10 s of noise, 44.1 and 96 kHz).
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
                if (x[start + i] != stepOf)
                {
                    stepOf = x[start + i];
                    step = stepForX(stepOf, phaseFactor);
                }
                carrier[i] = table.fastValue(p);
                p += step;
            }
        }
        phase = p;

        if (! mixHeld && isConstant(y + start, m))
            mixGlide.run(mix, y[start], mixes, m);
        else if (! mixHeld)
        {
            double smoothed = mix;
            for (int i = 0; i < m; ++i)
                mixes[i] = smoothed = smooth(smoothed, y[start + i], c);
            mix = smoothed;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const double* a = in[ch] + start;
            double* b = out[ch] + start;
            if (mixHeld)
            {
                const double held = mix; // a local, so that the stores cannot alias it
                for (int i = 0; i < m; ++i)
                    b[i] = a[i] + (carrier[i] * a[i] - a[i]) * held;
            }
            else
                for (int i = 0; i < m; ++i)
                    b[i] = a[i] + (carrier[i] * a[i] - a[i]) * mixes[i];
        }
    }
}

} // namespace Quorvane::Ring
