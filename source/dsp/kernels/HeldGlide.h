#pragma once

// A smoothed control whose target holds over a run of samples (a control held over a block,
// as most are) follows smooth() in closed form: y_k = x + (y - x) a^k with a = 1 - c. Each
// value then depends on the run's start only, not on the one before, so a run costs one
// multiply-add per sample four at a time instead of a chain of dependent steps. The values
// differ from the per-sample steps by rounding: the steps' own rounding, which a^k carries on
// for about 1/c samples, comes to some 1e-13 of the step at a 60 ms glide; the powers add
// below 1e-13 over a run of 256. Once the value reaches a fixed point of smooth() the kernels
// rest on it, as after the per-sample steps.

#include "dsp/KernelRuntime.h"

#include <cstddef>

namespace Quorvane
{

/** The powers a^1..a^N of one smoother's a = 1 - c, set at the kernel's reset. */
template <std::size_t N>
struct GlidePowers
{
    static constexpr int length = (int) N;

    alignas(32) double powers[N] {};

    void prepare(double coefficient) noexcept
    {
        const double a = 1.0 - coefficient;
        double p = 1.0;
        for (int k = 0; k < length; ++k)
            powers[k] = p *= a;
    }

    /** The values smooth() takes from y towards a target x held meanwhile, into out: the
        first m are the run's, the rest up to count (at most length) follow on as if the run
        went on. Returns the m-th, y after the run (y itself when m is 0). */
    [[gnu::always_inline]] double run(double y, double x, double* out, int count, int m) const noexcept
    {
        const double d = y - x;
        for (int k = 0; k < count; ++k)
            out[k] = flushed(x + d * powers[k]);
        return m > 0 ? out[m - 1] : y;
    }

    /** run() of m values (at most length). */
    [[gnu::always_inline]] double run(double y, double x, double* out, int m) const noexcept
    {
        return run(y, x, out, m, m);
    }
};

} // namespace Quorvane
