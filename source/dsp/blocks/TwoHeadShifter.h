#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/StereoPair.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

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

    /** Head rate (cycles per sample) that shifts the pitch by semitones while the heads sweep
        a window of windowMs. One order of the product for both shifters: PITCHA's former
        order (rate first) gave results that differ in the last bits (below 1e-10 of full
        scale at the output). */
    static double increment(double semitones, double windowMs, double inverseRate) noexcept
    {
        return (noteToHz(60.0 + semitones) - middleC) * safeDivide(-3.795, windowMs) * inverseRate;
    }

    /** One smoothing step of the window length towards target samples. */
    void glideWindow(double target, double coefficient) noexcept { window = smooth(window, target, coefficient); }

    /** Moves the heads by increment (cycles per sample) over the current window. At an
        interval of exactly 0 both heads read the same tap. */
    [[gnu::always_inline]] void step(double increment, bool zeroInterval) noexcept
    {
        advance(increment);
        const double p2 = secondPhase(phase);
        const Double2 gains = halfSine(Double2 { phase, p2 });
        g1 = gains[0];
        g2 = gains[1];
        tap1 = phase * window;
        tap2 = zeroInterval ? tap1 : p2 * window;
    }

    /** The phasor alone moved by increment: a run steps all its samples' phases first and
        works out their gains together. */
    [[gnu::always_inline]] double advance(double increment) noexcept
    {
        phase = wrapUnit(phase + increment);
        return phase;
    }

    /** The second head's phase, half a period from the first's. */
    static double secondPhase(double p) noexcept { return wrapUnit(p + 0.5); }

    /** The crossfade gains sin(pi p) for p in [0, 1], pi rounded to 3.1415926535898 as the
        shifters take it, for a vector V of two or four phases. Arguments above pi/2 fold to
        pi - y, taken in two parts so the result keeps its relative accuracy next to pi; the
        Taylor series to x^19 is exact to rounding on [-pi/2, pi/2]. On this narrow range it
        costs half of sinPair's general reduction. */
    template <class V>
    [[gnu::always_inline]] static V halfSine(V p) noexcept
    {
        const V zero {};
        const V y = p * 3.1415926535898;
        const V folded = (3.141592653589793 - y) + 1.2246467991473532e-16;
        const V x = y > zero + 1.5707963267948966 ? folded : y;
        const V z = x * x;
        V s = zero + 8.22063524662433e-18;
        s = -2.8114572543455206e-15 + z * s;
        s = 7.647163731819816e-13 + z * s;
        s = -1.6059043836821613e-10 + z * s;
        s = 2.505210838544172e-08 + z * s;
        s = -2.755731922398589e-06 + z * s;
        s = 0.0001984126984126984 + z * s;
        s = -0.008333333333333333 + z * s;
        s = 0.16666666666666666 + z * s;
        return x - x * z * s;
    }

    /** The shifted sample of two lines that move together. */
    [[gnu::always_inline]] Double2 read(const Delay& left, const Delay& right) const noexcept
    {
        return splat(g2) * readLinear(left, right, tap2) + splat(g1) * readLinear(left, right, tap1);
    }
};

} // namespace Quorvane

#pragma GCC diagnostic pop
