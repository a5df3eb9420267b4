// Plain per-sample reference: plainRingTrasher in tests/dsp/references/PlainRingTrasher.h.
#include "dsp/kernels/RingTrasher.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/SimdMath.h"

#include <algorithm>

// 256-bit vectors only ever live inside process(): no ABI is involved.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::RingTrasher
{

namespace
{
    double hzForX(double x) noexcept { return noteToHz(curve(x, 36.0, 107.0, 1.0)); }

    constexpr int chunkLength = 64;

} // namespace

void State::reset()
{
    mix = 0.0;
    phase = 0.0;
    knee = 0.0;
    inverseRate = safeDivide(1.0, sampleRate);
    hzOf = 0.0;
    hz = hzForX(0.0);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    inverseRate = safeDivide(1.0, sampleRate);
    const double k = inverseRate;

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min(chunkLength, n - start);
        const double* x = in[2] + start;
        const double* y = in[3] + start;

        // The carrier and the mix for the chunk; held controls skip their smoothing.
        double carrier[chunkLength], mixes[chunkLength];
        const bool mixHeld = isConstant(y, m) && isSettled(mix, y[0], c);
        const bool kneeHeld = isSettled(knee, 0.98, c);
        double p = phase;
        for (int i = 0; i < m; ++i)
        {
            if (! mixHeld)
                mix = smooth(mix, y[i], c);
            mixes[i] = mix;

            if (x[i] != hzOf)
            {
                hzOf = x[i];
                hz = hzForX(hzOf);
            }
            p = wrapUnit(p + k * hz);

            if (! kneeHeld)
                knee = smooth(knee, 0.98, c);
            const double q = distortPhase(p, clampValue(knee, 0.0, 1.0));
            carrier[i] = table.fastValue(phaseFromFraction(q));
        }
        phase = p;

        // Two samples of both channels in one vector (a 256-bit register on AVX2 machines), the
        // odd sample last through the paired sine.
        const double* inL = in[0] + start;
        const double* inR = in[1] + start;
        double* outL = out[0] + start;
        double* outR = out[1] + start;
        int i = 0;
        for (; i + 2 <= m; i += 2)
        {
            const Double4 a { inL[i], inR[i], inL[i + 1], inR[i + 1] };
            const Double4 t { carrier[i], carrier[i], carrier[i + 1], carrier[i + 1] };
            const Double4 w { mixes[i], mixes[i], mixes[i + 1], mixes[i + 1] };
            const Double4 v = a + (sinV(20.0 * a) * t - a) * w;
            outL[i] = v[0];
            outR[i] = v[1];
            outL[i + 1] = v[2];
            outR[i + 1] = v[3];
        }
        for (; i < m; ++i)
        {
            const Double2 a = loadPair(inL, inR, i);
            storePair(a + (sinPair(20.0 * a) * carrier[i] - a) * mixes[i], outL, outR, i);
        }
    }
}

} // namespace Quorvane::RingTrasher
