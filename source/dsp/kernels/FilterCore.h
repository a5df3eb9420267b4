#pragma once

// The resonant filter core of LPF, HPF, BPF and SCREAMO: a two-integrator state-variable
// filter in trapezoidal form whose band-pass integrator is saturated by a tanh. X sets the
// cutoff, the resonance input the Q; both are smoothed over 120 ms and shared by every core
// of a kernel. One Stage holds the cores of both channels, left in lane 0 and right in lane 1.

#include "dsp/KernelRuntime.h"
#include "dsp/SimdMath.h"

#include <limits>

namespace Quorvane::FilterCore
{

/** Per-sample coefficients shared by every core of a kernel. */
struct Coefficients
{
    double g = 0.0; // tan of the cutoff's half angle per sample
    double e = 1.0; // 1 / (1 + g k + g^2)
    double h = 0.0; // k + g
};

/** Smoothed cutoff and resonance, and the coefficients derived from them. */
struct Controls
{
    double cutoff = 0.0;    // cutoff target smoothed over 120 ms
    double resonance = 0.0; // resonance input smoothed over 120 ms

    // Coefficients of the last sample; tan() and the divisions are redone only when the
    // smoothed controls moved.
    Coefficients coefficients;
    double coefficientsFc = std::numeric_limits<double>::quiet_NaN(); // what they were computed for
    double coefficientsResonance = std::numeric_limits<double>::quiet_NaN();

    void reset() noexcept;

    /** Per block: the smoothing coefficient and the frequency scale for the rate. */
    void beginBlock(double sampleRate) noexcept
    {
        slide = slideCoefficient(120.0, sampleRate);
        halfPeriod = safeDivide(0.5, sampleRate);
    }

    /** One sample of the control path: smooths and updates the coefficients. */
    void step(double x, double resonanceInput) noexcept
    {
        cutoff = smooth(cutoff, curve(x, 100.0, 11000.0, 2.0), slide);
        resonance = smooth(resonance, resonanceInput, slide);
        const double fc = clampValue(cutoff, 60.0, 18000.0);
        if (fc != coefficientsFc || resonance != coefficientsResonance)
            updateCoefficients(fc);
    }

    void updateCoefficients(double fc) noexcept;

    double slide = 1.0, halfPeriod = 0.0;
};

/** The two channels' cores of one stage. */
struct Stage
{
    Double2 s1 = splat(0.0); // first integrator (band-pass)
    Double2 s2 = splat(0.0); // second integrator (low-pass); at rest, or a reset would thump
    Double2 drive = splat(1.04);

    void reset() noexcept { *this = Stage(); }

    struct LowpassOut { Double2 bp, lp; };

    LowpassOut lowpass(Double2 x, const Coefficients& c) noexcept
    {
        const Double2 g = splat(c.g);
        const Double2 v = (x - splat(c.h) * s1 - s2) * splat(c.e) * g;
        const Double2 bp = tanhPair((s1 + v) * drive);
        s1 = v + bp;
        const Double2 lp = s2 + g * bp;
        s2 = lp + g * bp;
        return { bp, lp };
    }

    Double2 highpass(Double2 x, const Coefficients& c) noexcept
    {
        const Double2 g = splat(c.g);
        const Double2 hp = (x - splat(c.h) * s1 - s2) * splat(c.e);
        const Double2 bp = tanhPair((s1 + g * hp) * drive);
        s1 = g * hp + bp;
        s2 = s2 + 2.0 * g * bp;
        return hp;
    }

    Double2 bandpass(Double2 x, const Coefficients& c) noexcept
    {
        const Double2 g = splat(c.g);
        const Double2 v = (x - splat(c.h) * s1 - s2) * splat(c.e) * g;
        const Double2 bp = tanhPair((s1 + v) * drive);
        s1 = v + bp;
        s2 = s2 + 2.0 * g * bp;
        return bp;
    }
};

enum class Tap { lowpass, highpass, bandpass };

/** State of a plain filter (LPF, HPF, BPF): one stage on L and R, fully wet, resonance from Y. */
template <Tap tap>
struct PlainState : KernelState
{
    Controls controls;
    Stage core;

    void reset() noexcept
    {
        controls.reset();
        core.reset();
    }

    /** Each kernel specialises this in its own file, built per CPU (see HotLoop.h). */
    void process(const double* const* in, double* const* out, int n) noexcept;

    void run(const double* const* in, double* const* out, int n) noexcept
    {
        controls.beginBlock(sr);
        Stage local = core; // in registers: the output pointers could alias the members
        for (int i = 0; i < n; ++i)
        {
            controls.step(in[2][i], in[3][i]);
            const Double2 x = loadPair(in[0], in[1], i);
            Double2 y;
            if constexpr (tap == Tap::lowpass)
                y = local.lowpass(x, controls.coefficients).lp;
            else if constexpr (tap == Tap::highpass)
                y = local.highpass(x, controls.coefficients);
            else
                y = local.bandpass(x, controls.coefficients);
            storePair(y, out[0], out[1], i);
        }
        core = local;
    }
};

} // namespace Quorvane::FilterCore
