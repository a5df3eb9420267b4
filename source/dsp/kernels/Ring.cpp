#include "dsp/kernels/Ring.h"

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
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    for (int i = 0; i < n; ++i)
    {
        mix = smooth(mix, y[i], c);

        if (x[i] != stepOf)
        {
            stepOf = x[i];
            step = stepForX(stepOf, phaseFactor);
        }

        const double h = table.value(phase);
        out[0][i] = inL[i] + (h * inL[i] - inL[i]) * mix;
        out[1][i] = inR[i] + (h * inR[i] - inR[i]) * mix;
        phase += step;
    }
}

} // namespace Quorvane::Ring
