/*
 * Scales a stereo pair by a pan from X and a level from Y, both smoothed over 60 ms. The level
 * passes through a curve that is recomputed only when the smoothed level changes. A fast path
 * applies fixed gains when both smoothers already rest on constant targets.
 */
#include "dsp/kernels/GainPan.h"

#include "dsp/HotLoop.h"

namespace Quorvane::GainPan
{

void State::reset()
{
    pan = 0.0;
    level = 0.0;
    amplitudeOf = 0.0;
    // Sets the amplitude for level 0, so it agrees with amplitudeOf after a reset.
    amplitude = curve(0.0, 0.0, 1.5, 1.5);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    // Both smoothers resting on constant targets: the gains are the same for every sample.
    if (n > 0 && isConstant(x, n) && isConstant(y, n) && smooth(pan, x[0], c) == pan && smooth(level, y[0], c) == level)
    {
        if (level != amplitudeOf)
        {
            amplitudeOf = level;
            amplitude = curve(level, 0.0, 1.5, 1.5);
        }
        // Pan 0.5 leaves both gains at 1; above it only the left drops, below it only the right.
        // For example, pan 0.75 gives gL 0.5 and gR 1, and pan 0 silences the right.
        const double gL = pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0;
        const double gR = pan > 0.5 ? 1.0 : 2.0 * pan;
        for (int i = 0; i < n; ++i)
        {
            out[0][i] = inL[i] * gL * amplitude;
            out[1][i] = inR[i] * gR * amplitude;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        pan = smooth(pan, x[i], c);
        level = smooth(level, y[i], c);

        // The curve is evaluated only when the smoothed level moved.
        if (level != amplitudeOf)
        {
            amplitudeOf = level;
            amplitude = curve(level, 0.0, 1.5, 1.5);
        }

        const double gL = pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0;
        const double gR = pan > 0.5 ? 1.0 : 2.0 * pan;
        out[0][i] = inL[i] * gL * amplitude;
        out[1][i] = inR[i] * gR * amplitude;
    }
}

} // namespace Quorvane::GainPan
