// Plain per-sample reference: plainLofi in tests/dsp/references/PlainShapers.h.
#include "dsp/kernels/Lofi.h"

namespace Quorvane::Lofi
{

namespace
{
    // Averages an upward rounding and a half-step-shifted nearest rounding: the output sits on a
    // grid of a quarter and three quarters of a step. That grid has no zero; an exact zero is
    // kept, or silence would come out as a constant a quarter step below it.
    Double2 quantise(Double2 v, double steps) noexcept
    {
        const Double2 scaled = v * steps;
        const Double2 up = ceilPair(scaled);
        const Double2 nearest = floorPair(scaled + 0.5) - 0.5;
        if (steps == 0.0)
            return splat(0.0);
        return select(v == splat(0.0), splat(0.0), 0.5 * (up / steps + nearest / steps));
    }
} // namespace

void State::reset() noexcept
{
    count = 0.0;
    held = splat(0.0);
    periodX = std::numeric_limits<double>::quiet_NaN();
}

// Built once, for the base instruction set: every output sample is a rounding decision, and a
// fused multiply-add in the step count would move some of them by a whole step.
void State::process(const double* const* in, double* const* out, int n) noexcept
{
    // Histories in locals: the output pointers could alias the members.
    double samples = count;
    Double2 value = held;
    for (int i = 0; i < n; ++i)
    {
        const double steps = curve(in[3][i], 1.0, 16.0, 2.0);
        const double x = in[2][i];
        if (x != periodX)
        {
            periodX = x;
            period = curve(1.0 - x, 1.0, 64.0, 1.5);
        }

        samples = flushDenormal(samples + 1.0);
        if (period > 0.0 && period <= samples)
        {
            // The remainder carries over, so captures average exactly one per period.
            samples = samples - period * std::trunc(samples / period);
            value = quantise(loadPair(in[0], in[1], i), steps);
        }
        storePair(value, out[0], out[1], i);
    }
    count = samples;
    held = value;
}

} // namespace Quorvane::Lofi
