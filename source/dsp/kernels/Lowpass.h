#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::Lowpass
{

// Not written yet: passes the audio through unchanged.
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Lowpass
