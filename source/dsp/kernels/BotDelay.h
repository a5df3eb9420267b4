#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/TwoHeadShifter.h"

namespace Quorvane::BotDelay
{

/** BOT DELAY: one echo line per channel; every echo passes a two-head pitch shifter and a
    tanh before it re-enters its line, so each repeat climbs by the interval. X picks the
    tempo division, Y the feedback, the interval and the shifter window. */
struct State : KernelState
{
    static constexpr bool usesTempo = true;

    double tempo = 120.0;
    double delayTime = 0.0; // samples, smoothed over 20 ms
    Delay leftEchoLine;
    Delay rightEchoLine;
    Delay leftShifterLine;
    Delay rightShifterLine;
    TwoHeadShifter shifter; // window smoothed over 30 ms
    double inverseRate = 1.0 / 44100.0;

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 4> lines() noexcept { return { &leftEchoLine, &rightEchoLine, &leftShifterLine, &rightShifterLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::BotDelay
