#pragma once

#include "dsp/blocks/FilterCore.h"

namespace Quorvane::Screamo
{

/** SCREAMO: the input driven into a tanh by Y, two low-pass cores in series per channel, and a
    tanh of the second core's band-pass plus low-pass taps. X the cutoff, Y resonance and drive. */
struct State : KernelState
{
    FilterCore::Controls controls;
    FilterCore::Stage stage1, stage2;

    void reset() noexcept;
    void process(const double* const* in, double* const* out, int n) noexcept;
};

} // namespace Quorvane::Screamo
