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
    if (n > 0 && isConstant(in[3], n) && isSettled(mix, in[3][0], c))
        run<true>(in, out, n, c);
    else
        run<false>(in, out, n, c);
}

template <bool mixHeld>
void State::run(const double* const* in, double* const* out, int n, double c)
{
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Locals, so that the output stores cannot force reloads of the state.
    double m = mix;
    uint32_t p = phase;
    double xSeen = stepOf;
    uint32_t s = step;

    for (int i = 0; i < n; ++i)
    {
        if constexpr (! mixHeld)
            m = smooth(m, y[i], c);

        if (x[i] != xSeen)
        {
            xSeen = x[i];
            s = stepForX(xSeen, phaseFactor);
        }

        const double h = table.fastValue(p);
        const double l = inL[i], r = inR[i];
        outL[i] = l + (h * l - l) * m;
        outR[i] = r + (h * r - r) * m;
        p += s;
    }

    mix = m;
    phase = p;
    stepOf = xSeen;
    step = s;
}

} // namespace Quorvane::Ring
