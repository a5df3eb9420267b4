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

    for (int i = 0; i < n; ++i)
    {
        smoothTone = smooth(smoothTone, x[i], c);
        const double a = smoothTone <= 0.0 ? 0.88 : 0.88 + 0.1 * std::min(smoothTone, 1.0);

        if (y[i] != depthOf)
        {
            depthOf = y[i];
            depthTarget = curve(depthOf, 0.0, 0.97, 0.5);
        }
        smoothDepth = smooth(smoothDepth, depthTarget, c);
        const double e = clampValue(smoothDepth, 0.0, 1.0);

        const double2 input { inL[i], inR[i] };
        const double2 coefficient = splat(a);
        double2 u = input + splat(e) * fastTanh(last);
        for (auto& state : w)
        {
            const double2 next = u + coefficient * state;
            u = state - coefficient * next;
            state = flushDenormal(next);
        }
        last = flushDenormal(u);

        const double2 output = splat(0.5) * (input + u);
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
