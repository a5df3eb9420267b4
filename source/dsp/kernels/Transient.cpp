// Plain per-sample reference: PlainTransient in tests/dsp/references/PlainModulation.h.
#include "dsp/kernels/Transient.h"

#include "dsp/HotLoop.h"

#include <algorithm>

namespace Quorvane::Transient
{

double gateLength(double x, double sampleRate) noexcept
{
    return sampleRate * 0.001 * curve(x, 20.0, 250.0, 1.5);
}

double riseThreshold(double y) noexcept
{
    return dbToGain(curve(1.0 - y, -34.0, -6.0, 2.0));
}

void State::reset()
{
    envelope = lastEnvelope = detection = edge = gateState = gateCounter = 0.0;
    lengthOf = 0.0;
    length = gateLength(0.0, sampleRate);
    perLength = safeDivide(1.0, length);
    thresholdOf = 0.0;
    threshold = riseThreshold(0.0);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    // Release of a 250 ms follower.
    const double r = safeDivide(1.0, std::max(1.0, sampleRate * 0.001 * 250.0));
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    // The histories in locals, so that the output stores cannot force their reloads.
    double env = envelope, last = lastEnvelope, detecting = detection, wasEdge = edge;
    double open = gateState, count = gateCounter;

    for (int i = 0; i < n; ++i)
    {
        if (x[i] != lengthOf)
        {
            lengthOf = x[i];
            length = gateLength(lengthOf, sampleRate);
            perLength = safeDivide(1.0, length);
        }
        if (y[i] != thresholdOf)
        {
            thresholdOf = y[i];
            threshold = riseThreshold(thresholdOf);
        }

        const double a = std::abs(0.5 * (inL[i] + inR[i]));
        const double e = env < a ? env + (a - env) : env + (a - env) * r;

        const double detected = threshold < e - last ? 1.0 : 0.0;
        const bool rising = detected - detecting > 0.0;
        last = e;
        detecting = detected;

        double g = 0.0;
        if (wasEdge != 1.0 && rising)
        {
            // A new attack restarts the gate, even while it is open.
            open = 2.0;
            count = 0.0;
        }
        else if (open == 2.0)
        {
            // A gate shortened by X while open would put the count past its end; the ramp then
            // stays at 0 instead of rising again as (1 - c/n)^2.
            // count / length as a product with its reciprocal: the division's latency made the
            // open gate cost several times the closed one. The ramp moves by an ulp at most (the
            // output stays within 3e-16 of the division's over 10 s of bursts at 44.1 and 96 kHz).
            const double ramp = std::max(0.0, 1.0 - count * perLength);
            g = ramp * ramp;
            count += 1.0;
            if (count >= length)
            {
                count = 0.0;
                open = 0.0;
            }
        }

        env = flushDenormal(e);
        wasEdge = rising ? 1.0 : 0.0;

        out[0][i] = inL[i] * g;
        out[1][i] = inR[i] * g;
    }

    envelope = env;
    lastEnvelope = last;
    detection = detecting;
    edge = wasEdge;
    gateState = open;
    gateCounter = count;
}

} // namespace Quorvane::Transient
