#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/SimdMath.h"

#include <limits>

namespace Quorvane::Lofi
{

/** LOFI: a bit crusher (Y sets 1 to 16 quantisation steps per unit) and a sample-and-hold with
    a fractional period of 64 samples at X = 0 down to 1 at X = 1. No smoothing: X and Y act
    per sample. */
struct State : KernelState
{
    // Samples since the last capture, with fractional carry. Both channels count the same
    // samples with the same period, so one count serves both.
    double count = 0.0;
    Double2 held = splat(0.0); // the values held on the left and right

    void reset() noexcept;
    void process(const double* const* in, double* const* out, int n) noexcept;

private:
    double periodX = std::numeric_limits<double>::quiet_NaN(); // X the hold period was computed for
    double period = 1.0;
};

} // namespace Quorvane::Lofi
