#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/TwoHeadShifter.h"

namespace Quorvane::Pitcha
{

/** PITCHA: a two-head delay-line pitch shifter over a 40 ms window; X sets the interval
    (-12 to +12 semitones), Y the blend with the dry signal. */
struct State : KernelState
{
    double mix = 0.0; // Y smoothed over 60 ms
    double inverseRate = 1.0 / 44100.0;
    Delay rightLine;
    Delay leftLine;
    TwoHeadShifter shifter; // window smoothed over 30 ms

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 2> lines() noexcept { return { &leftLine, &rightLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Pitcha
