#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::Chore
{

/** CHORE: a chorus whose 11 to 30 ms delay follows an internal triangle LFO; X sets the
    LFO rate (0.001 to 8 Hz), Y the saturated feedback. Both sides move in step. */
struct State : KernelState
{
    double feedback = 0.0; // 0.98 Y smoothed over 30 ms
    double phase = 0.0;    // LFO phase in [0, 1)
    double inverseRate = 1.0 / 44100.0;
    Delay rightLine;
    Delay leftLine;
    double rightFeedback = 0.0;
    double leftFeedback = 0.0;

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 2> lines() noexcept { return { &leftLine, &rightLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Chore
