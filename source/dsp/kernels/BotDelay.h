#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::BotDelay
{

// Not written yet: passes the audio through unchanged.
struct State : KernelState
{
    static constexpr bool usesTempo = true;
    double tempo = 120.0;
    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::BotDelay
