#pragma once

#include "dsp/FastMath.h"
#include "dsp/KernelRuntime.h"

namespace Quorvane
{

/** The delay-line pitch shifter of PITCHA and BOT DELAY: two read heads half a period
    apart sweep a window of the line, crossfaded by half-sine gains. Both channels start
    together and get the same increments, so one phasor and one window serve both. */
struct TwoHeadShifter
{
    double phase = 0.0;  // in [0, 1)
    double window = 0.0; // samples

    // Set by step() for the current sample.
    double g1 = 0.0, g2 = 0.0;
    double tap1 = 0.0, tap2 = 0.0;

    void reset() noexcept
    {
        phase = 0.0;
        window = 0.0;
    }

    /** Moves the heads by increment (cycles per sample) and the window towards windowTarget
        (samples). At an interval of exactly 0 both heads read the same tap. */
    void step(double increment, double windowTarget, double coefficient, bool zeroInterval) noexcept
    {
        phase = wrapUnit(phase + increment);
        const double p2 = wrapUnit(phase + 0.5);
        const double2 gains = halfSine(double2 { phase, p2 });
        g1 = gains[0];
        g2 = gains[1];
        window = smooth(window, windowTarget, coefficient);
        tap1 = phase * window;
        tap2 = zeroInterval ? tap1 : p2 * window;
    }

    double read(const Delay& line) const noexcept
    {
        return g2 * line.readLinear(tap2) + g1 * line.readLinear(tap1);
    }
};

} // namespace Quorvane
