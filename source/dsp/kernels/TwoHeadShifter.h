#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/StereoPair.h"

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

    /** One smoothing step of the window length towards target samples. */
    void glideWindow(double target, double coefficient) noexcept { window = smooth(window, target, coefficient); }

    /** Moves the heads by increment (cycles per sample) over the current window. At an
        interval of exactly 0 both heads read the same tap. */
    void step(double increment, bool zeroInterval) noexcept
    {
        phase = wrapUnit(phase + increment);
        const double p2 = wrapUnit(phase + 0.5);
        // The crossfade gains sin(pi p), pi rounded as the shifters take it.
        const Double2 gains = sinPair(Double2 { phase, p2 } * splat(3.1415926535898));
        g1 = gains[0];
        g2 = gains[1];
        tap1 = phase * window;
        tap2 = zeroInterval ? tap1 : p2 * window;
    }

    /** The shifted sample of two lines that move together. */
    Double2 read(const Delay& left, const Delay& right) const noexcept
    {
        return splat(g2) * readLinear(left, right, tap2) + splat(g1) * readLinear(left, right, tap1);
    }
};

} // namespace Quorvane
