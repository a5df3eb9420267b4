#include "dsp/kernels/PanAmp.h"

#include "dsp/HotLoop.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::PanAmp
{

void State::reset()
{
    pan = 0.0;
    level = 0.0;
    amplitudeOf = 0.0;
    amplitude = curve(0.0, 0.0, 1.5, 1.5);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* const outL = out[0];
    double* const outR = out[1];

    // Both smoothers resting on constant targets: the gains are the same for every sample.
    const bool held = n > 0 && isConstant(x, n) && isConstant(y, n);
    if (held && smooth(pan, x[0], c) == pan && smooth(level, y[0], c) == level)
    {
        if (level != amplitudeOf)
        {
            amplitudeOf = level;
            amplitude = curve(level, 0.0, 1.5, 1.5);
        }
        const double gL = pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0;
        const double gR = pan > 0.5 ? 1.0 : 2.0 * pan;
        for (int i = 0; i < n; ++i)
        {
            outL[i] = inL[i] * gL * amplitude;
            outR[i] = inR[i] * gR * amplitude;
        }
        return;
    }

    int i = 0;
    const double panTarget = x[0], levelTarget = y[0];
    if (held && ! Glide::needsFlush(pan, panTarget) && ! Glide::needsFlush(level, levelTarget))
    {
        // Gliding to held targets (after a reset, or a control change): the smoothers' closed form
        // (HeldGlide) four samples at a time, so a start-up costs little more than a rest.
        // Over a whole run the level curve's square root is read off a cubic in the glide's
        // a^k (GlideRun) where exact values at check points agree with it within 1e-14
        // (relative): the output moves by less than 2e-14. The last few samples step below.
        glide.prepare(c);
        curveRun.prepare(c);
        const int glided = n & ~3;
        const Double4 panTargets = Double4 {} + panTarget, levelTargets = Double4 {} + levelTarget;
        Double4 p {}, l {};
        const auto levelCurve = [](Double4 v) { return 1.5 * v * sqrtV(v); }; // curve(level, 0, 1.5, 1.5) on 0..1
        const auto gains = [](Double4 pans, Double4 a, Double4& gL, Double4& gR) {
            const MaskOf<Double4> right = pans > 0.5;
            gL = selectV<Double4>(right, 2.0 * (1.0 - pans), Double4 {} + 1.0) * a;
            gR = selectV<Double4>(right, Double4 {} + 1.0, 2.0 * pans) * a;
        };
        while (i < glided)
        {
            const int m = glided - i < glideLength ? glided - i : glideLength;
            const Double4 panFrom = Double4 {} + (pan - panTarget), levelFrom = Double4 {} + (level - levelTarget);
            static_assert(glideLength == GlideRun::length, "one run of each");
            const CubicThroughFour amplitudes(levelCurve(curveRun.atNodes(level, levelTarget)));
            if (m == glideLength && curveRun.holds(amplitudes, levelCurve(curveRun.atChecks(level, levelTarget)), 1e-14))
            {
                for (int k = 0; k < m; k += 4, i += 4)
                {
                    p = glide.four(panTargets, panFrom, k);
                    Double4 gL, gR;
                    gains(p, amplitudes.at(curveRun.u(k)), gL, gR);
                    storeV(loadV<Double4>(inL + i) * gL, outL + i);
                    storeV(loadV<Double4>(inR + i) * gR, outR + i);
                }
                l = glide.four(levelTargets, levelFrom, m - 4);
            }
            else
                for (int k = 0; k < m; k += 4, i += 4)
                {
                    p = glide.four(panTargets, panFrom, k);
                    l = glide.four(levelTargets, levelFrom, k);
                    Double4 gL, gR;
                    gains(p, levelCurve(l), gL, gR);
                    storeV(loadV<Double4>(inL + i) * gL, outL + i);
                    storeV(loadV<Double4>(inR + i) * gR, outR + i);
                }
            pan = p[3];
            level = l[3];
        }
    }

    for (; i < n; ++i)
    {
        pan = smooth(pan, x[i], c);
        level = smooth(level, y[i], c);

        if (level != amplitudeOf)
        {
            amplitudeOf = level;
            amplitude = curve(level, 0.0, 1.5, 1.5);
        }

        const double gL = pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0;
        const double gR = pan > 0.5 ? 1.0 : 2.0 * pan;
        outL[i] = inL[i] * gL * amplitude;
        outR[i] = inR[i] * gR * amplitude;
    }
}

} // namespace Quorvane::PanAmp
