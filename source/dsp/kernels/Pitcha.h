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

    template <class F>
    void forEachLine(F&& f) noexcept
    {
        f(leftLine);
        f(rightLine);
    }
    bool hasMemory() const noexcept { return allLinesValid(*this); }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Pitcha
