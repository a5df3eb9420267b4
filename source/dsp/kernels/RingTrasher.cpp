#include "dsp/kernels/RingTrasher.h"

namespace Quorvane::RingTrasher
{

namespace
{
    double hzForX(double x) noexcept { return noteToHz(curve(x, 36.0, 107.0, 1.0)); }
}

void State::reset()
{
    mix = 0.0;
    phase = 0.0;
    knee = 0.0;
    inverseRate = safeDivide(1.0, sr);
    hzOf = 0.0;
    hz = hzForX(0.0);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    inverseRate = safeDivide(1.0, sr);
    const double k = inverseRate;
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    for (int i = 0; i < n; ++i)
    {
        mix = smooth(mix, y[i], c);

        if (x[i] != hzOf)
        {
            hzOf = x[i];
            hz = hzForX(hzOf);
        }
        phase = wrapUnit(phase + k * hz);

        knee = smooth(knee, 0.98, c);
        const double q = distortPhase(phase, clampValue(knee, 0.0, 1.0));
        const double t = table.value(phaseFromFraction(q));

        out[0][i] = inL[i] + (std::sin(20.0 * inL[i]) * t - inL[i]) * mix;
        out[1][i] = inR[i] + (std::sin(20.0 * inR[i]) * t - inR[i]) * mix;
    }
}

} // namespace Quorvane::RingTrasher
