#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Metalizer
{

/** METALIZER: a short comb per channel whose feedback is saturated and damped by a
    one-pole low-pass. X sets the delay (1 to 40 ms) and the damping, Y the drive. */
struct State : KernelState
{
    double tone = 0.0;      // X smoothed over 30 ms
    double delayTime = 0.0; // samples, smoothed over 30 ms
    Delay leftLine;
    Delay rightLine;
    double leftFeedback = 0.0;
    double rightFeedback = 0.0;
    HeldGlide<Runs::runLength> glide; // tone and delay towards a held X

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 2> lines() noexcept { return { &leftLine, &rightLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Metalizer
