#include "dsp/kernels/Phased.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <limits>

namespace Quorvane::Phased
{

void State::reset()
{
    tone = depth = 0.0;
    for (int k = 0; k < numSections; ++k)
        left[k] = right[k] = 0.0;
    lastLeft = lastRight = 0.0;
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Both channels run side by side in the two lanes.
    double smoothTone = tone;
    double smoothDepth = depth;
    double2 w[numSections];
    for (int k = 0; k < numSections; ++k)
        w[k] = double2 { left[k], right[k] };
    double2 last { lastLeft, lastRight };

    double depthOf = std::numeric_limits<double>::quiet_NaN();
    double depthTarget = 0.0;

    // A section turns its input u into (1 - a^2) w - a u, so the chain's output is a^6 v plus a
    // part that only depends on the stored states. That part is computed while the feedback
    // tanh of the previous output is still in flight, which shortens the per-sample dependency
    // from six sections to one multiply-add.
    double coefficientOf = std::numeric_limits<double>::quiet_NaN();
    double2 coefficient {}, minusCoefficient {}, complement {}, power[numSections + 1] {};

    for (int i = 0; i < n; ++i)
    {
        smoothTone = smooth(smoothTone, x[i], c);
        const double a = smoothTone <= 0.0 ? 0.88 : 0.88 + 0.1 * std::min(smoothTone, 1.0);
        if (a != coefficientOf)
        {
            coefficientOf = a;
            coefficient = splat(a);
            minusCoefficient = splat(-a);
            complement = splat(1.0 - a * a);
            power[0] = splat(1.0);
            for (int k = 1; k <= numSections; ++k)
                power[k] = power[k - 1] * minusCoefficient; // (-a)^k
        }

        if (y[i] != depthOf)
        {
            depthOf = y[i];
            depthTarget = curve(depthOf, 0.0, 0.97, 0.5);
        }
        smoothDepth = smooth(smoothDepth, depthTarget, c);
        const double e = clampValue(smoothDepth, 0.0, 1.0);

        // carried[k]: what the stored states add to the output of section k.
        double2 carried[numSections + 1];
        carried[0] = splat(0.0);
        for (int k = 1; k <= numSections; ++k)
            carried[k] = complement * w[k - 1] + minusCoefficient * carried[k - 1];

        const double2 input { inL[i], inR[i] };
        const double2 v = input + splat(e) * fastTanh(last);
        const double2 chainOut = power[numSections] * v + carried[numSections];

        // Section k's input is (-a)^(k-1) v + carried[k-1]; its new state adds a w.
        for (int k = 0; k < numSections; ++k)
            w[k] = flushDenormal(power[k] * v + (carried[k] + coefficient * w[k]));
        last = flushDenormal(chainOut);

        const double2 output = splat(0.5) * (input + chainOut);
        outL[i] = output[0];
        outR[i] = output[1];
    }

    tone = smoothTone;
    depth = smoothDepth;
    for (int k = 0; k < numSections; ++k)
    {
        left[k] = w[k][0];
        right[k] = w[k][1];
    }
    lastLeft = last[0];
    lastRight = last[1];
}

} // namespace Quorvane::Phased
