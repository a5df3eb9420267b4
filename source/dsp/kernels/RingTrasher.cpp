#include "dsp/kernels/RingTrasher.h"

#include "dsp/HotLoop.h"

#include "dsp/SimdMath.h"

#include <algorithm>

// 256-bit vectors only ever live inside process(): no ABI is involved.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::RingTrasher
{

namespace
{
    double hzForX(double x) noexcept { return noteToHz(curve(x, 36.0, 107.0, 1.0)); }

    constexpr int chunkLength = 64;

    // Two samples of both channels in one vector: a 256-bit register on AVX2 machines. Inlined
    // into each per-CPU build of process().
    using Double4 = double __attribute__((vector_size(32)));
    using Mask4 = decltype(Double4 {} < Double4 {});

    [[gnu::always_inline]] inline Double4 splat4(double v) noexcept { return Double4 { v, v, v, v }; }

    /** sinPair (SimdMath.h) on four lanes: the same operations lane by lane, so the same values. */
    [[gnu::always_inline]] inline Double4 sin4(Double4 x) noexcept
    {
        const Mask4 signBits = (Mask4) x & (Mask4) splat4(-0.0);
        const Double4 a = (Double4) ((Mask4) x ^ signBits);
        if (! (a[0] < 0x1p20 && a[1] < 0x1p20 && a[2] < 0x1p20 && a[3] < 0x1p20))
            return Double4 { std::sin(x[0]), std::sin(x[1]), std::sin(x[2]), std::sin(x[3]) };

        const Double4 shifted = a * splat4(0x1.45f306dc9c883p-1) + splat4(0x1.8p52);
        const Double4 k = shifted - splat4(0x1.8p52);
        const Double4 r = ((a - k * splat4(0x1.921fb54400000p+0)) - k * splat4(0x1.0b4611a600000p-34))
                          - k * splat4(0x1.3198a2e037073p-69);
        const Double4 z = r * r;
        const Double4 z2 = z * z;
        const Double4 z4 = z2 * z2;
        const Double4 sine = r + r * z * (((splat4(-1.0 / 6.0) + splat4(1.0 / 120.0) * z)
                                           + (splat4(-1.0 / 5040.0) + splat4(1.0 / 362880.0) * z) * z2)
                                          + ((splat4(-1.0 / 39916800.0) + splat4(1.0 / 6227020800.0) * z)
                                             + splat4(-1.0 / 1307674368000.0) * z2) * z4);
        const Double4 cosine = (splat4(1.0) - z * 0.5)
                               + z2 * (((splat4(1.0 / 24.0) + splat4(-1.0 / 720.0) * z)
                                        + (splat4(1.0 / 40320.0) + splat4(-1.0 / 3628800.0) * z) * z2)
                                       + ((splat4(1.0 / 479001600.0) + splat4(-1.0 / 87178291200.0) * z)
                                          + splat4(1.0 / 20922789888000.0) * z2) * z4);
        const Mask4 quarter = (Mask4) shifted;
        const Mask4 useCosine = -(quarter & 1);
        const Mask4 negate = (quarter << 62) & (Mask4) splat4(-0.0);
        const Mask4 chosen = (useCosine & (Mask4) cosine) | (~useCosine & (Mask4) sine);
        return (Double4) (chosen ^ negate ^ signBits);
    }
} // namespace

void State::reset()
{
    mix = 0.0;
    phase = 0.0;
    knee = 0.0;
    inverseRate = safeDivide(1.0, sr);
    hzOf = 0.0;
    hz = hzForX(0.0);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    inverseRate = safeDivide(1.0, sr);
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

        // Both channels side by side through the paired sine.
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
            const Double4 v = a + (sin4(20.0 * a) * t - a) * w;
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
