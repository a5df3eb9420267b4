#pragma once

// The peaking biquad of PEAK EQ and NOTCH EQ (the usual peaking-equaliser coefficients with
// A = 10^(dB/40) and alpha = sin(w0)/(2Q)), followed by a tanh. X sets the centre frequency;
// each equaliser maps Y to its own quality and gain. Frequency, quality and gain are smoothed
// over 60 ms. Left and right run in the two lanes.
//
// Speed: while the controls move, targets, smoothing (FourStepSmoother) and coefficients of a
// run of samples are worked out ahead of the biquad, four samples at a time with one division
// (expV for the decibels and sinCosV, both within 3e-16 of the library); resting controls reuse
// one set, and controls gliding to held targets read off cubics through a few exact sets
// (fillGlide). The output tanh runs as a pass of its own (tanhV, within 1e-15). Against the plain
// formulas with pow, sin, cos and tanh the output stays within 1.3e-11 (measured over 10 s of
// loud noise with X and Y swept and a stretch at the largest boost, at 44.1 and 96 kHz).

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"

#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::PeakingSection
{

/** Targets of two or four samples. */
template <class V>
struct Targets
{
    V frequency;
    V quality;
    V gain; // linear
};

/** curve(v, lo, hi, 0.5) of every lane. */
template <class V>
[[gnu::always_inline]] inline V curveSqrt(V v, double lo, double hi) noexcept
{
    const V p = sqrtV(v);
    const MaskOf<V> finite = absV(p) < std::numeric_limits<double>::infinity(); // false for NaN
    return selectV<V>(finite, lo + (hi - lo) * p, V {} + lo);
}

/** clampValue of every lane (NaN takes hi, which no control reaches). */
template <class V>
[[gnu::always_inline]] inline V clampV(V v, double lo, double hi) noexcept
{
    return -minV<V>(-minV<V>(v, V {} + hi), V {} - lo);
}

/** dbToGain of every lane. */
template <class V>
[[gnu::always_inline]] inline V dbToGainV(V db) noexcept
{
    return expV(db * (0.05 * 2.302585092994045684));
}

/** 80 Hz at X = 0 to 18000 Hz at X = 1. */
template <class V>
[[gnu::always_inline]] inline V centreFrequency(V x) noexcept
{
    return clampV(80.0 + (18000.0 - 80.0) * (x * x), 60.0, 18000.0);
}

/** Design supplies template <class V> static Targets<V> targets(V x, V y), forced inline. */
template <class Design>
struct EqState : KernelState
{
    // Smoothed parameters. The channels smooth the same targets with the same coefficient, so
    // their values are always equal and are kept once.
    double frequency = 0.0;
    double quality = 0.0;
    double gain = 0.0;

    Double2 x1 = splat(0.0), x2 = splat(0.0); // previous inputs
    Double2 y1 = splat(0.0), y2 = splat(0.0); // previous outputs before the tanh

    void reset() noexcept
    {
        frequency = quality = gain = 0.0;
        x1 = x2 = y1 = y2 = splat(0.0);
        restingFrequency = std::numeric_limits<double>::quiet_NaN();
    }

    /** Each kernel specialises this in its own file, built per CPU (see HotLoop.h). */
    void process(const double* const* in, double* const* out, int n) noexcept;

    [[gnu::always_inline]] void run(const double* const* in, double* const* out, int n) noexcept
    {
        const double c = slide(60.0);
        glide.prepare(c);
        // Histories in registers: the output pointers could alias the members.
        Double2 px1 = x1, px2 = x2, py1 = y1, py2 = y2;
        Run coefficients;
        for (int start = 0; start < n; start += runLength)
        {
            const int m = n - start < runLength ? n - start : runLength;
            fill(coefficients, in[2] + start, in[3] + start, m, c);
            const double* const l = in[0] + start;
            const double* const r = in[1] + start;
            double* const outL = out[0] + start;
            double* const outR = out[1] + start;
            for (int i = 0; i < m; ++i)
            {
                // Only the last product waits for the sample before.
                const Double2 input = loadPair(l, r, i);
                const Double2 b1 = splat(coefficients.b1[i]);
                const Double2 filtered = (splat(coefficients.b0[i]) * input + b1 * px1 + splat(coefficients.b2[i]) * px2
                                          - splat(coefficients.a2[i]) * py2)
                                         - b1 * py1;
                storePair(filtered, outL, outR, i);

                px2 = flushDenormalPair(px1);
                px1 = flushDenormalPair(input);
                py2 = flushDenormalPair(py1);
                py1 = flushDenormalPair(filtered);
            }
            // The tanh is outside the loop: a pass of its own leaves the loop only the biquad.
            int i = 0;
            for (; i + 4 <= m; i += 4)
            {
                storeV(tanhV(loadV<Double4>(outL + i)), outL + i);
                storeV(tanhV(loadV<Double4>(outR + i)), outR + i);
            }
            for (; i < m; ++i)
                storePair(tanhV(loadPair(outL, outR, i)), outL, outR, i);
        }
        x1 = px1;
        x2 = px2;
        y1 = py1;
        y2 = py2;
    }

private:
    static constexpr int runLength = GlideRun::length;

    /** Per-sample coefficients of a run; a1 equals b1. */
    struct Run
    {
        alignas(32) double b0[runLength + 3], b1[runLength + 3], b2[runLength + 3], a2[runLength + 3];
    };

    template <class V>
    struct Coefficients
    {
        V b0, b1, b2, a2;

        template <class F>
        [[gnu::always_inline]] auto map(F f) const noexcept -> Coefficients<decltype(f(b0))>
        {
            return { f(b0), f(b1), f(b2), f(a2) };
        }

        template <class W, class F>
        [[gnu::always_inline]] void forEachWith(const Coefficients<W>& other, F f) const noexcept
        {
            f(b0, other.b0), f(b1, other.b1), f(b2, other.b2), f(a2, other.a2);
        }

        [[gnu::always_inline]] void storeFour(Run& run, int i) const noexcept
        {
            storeV(b0, run.b0 + i);
            storeV(b1, run.b1 + i);
            storeV(b2, run.b2 + i);
            storeV(a2, run.a2 + i);
        }
    };

    template <class V>
    [[gnu::always_inline]] Coefficients<V> coefficients(V f, V q, V g) const noexcept
    {
        const V a = sqrtV(g);
        const SinCosOf<V> trig = sinCosV(f * safeDivide(twoPi, sampleRate));

        // With alpha = sin / 2q and beta = alpha / A, the normalisation 1 / (1 + beta) is
        // 2qA / (2qA + sin): one division for all four coefficients.
        const V twoQA = 2.0 * q * a;
        const V divisor = twoQA + trig.sine;
        const V inverse = 1.0 / selectV<V>(divisor == 0.0, V {} + 1.0, divisor);
        Coefficients<V> k { (2.0 * q + trig.sine * a) * a * inverse, -2.0 * trig.cosine * twoQA * inverse,
                            (2.0 * q - trig.sine * a) * a * inverse, (twoQA - trig.sine) * inverse };

        // A quality or gain of exactly 0 (only the reset state) leaves alpha A and beta at 0, which
        // makes the section transparent; a zero divisor (a centre above Nyquist) leaves it silent.
        const MaskOf<V> transparent = twoQA == 0.0;
        const MaskOf<V> silent = ~transparent & (divisor == 0.0);
        const MaskOf<V> kept = ~silent;
        k.b0 = fromBitsV<V>(kept & bitsOfV(selectV<V>(transparent, V {} + 1.0, k.b0)));
        k.b1 = fromBitsV<V>(kept & bitsOfV(selectV<V>(transparent, -2.0 * trig.cosine, k.b1)));
        k.b2 = fromBitsV<V>(kept & bitsOfV(selectV<V>(transparent, V {} + 1.0, k.b2)));
        k.a2 = fromBitsV<V>(kept & bitsOfV(selectV<V>(transparent, V {} + 1.0, k.a2)));
        return k;
    }

    [[gnu::always_inline]] void fill(Run& run, const double* x, const double* y, int n, double c) noexcept
    {
        if (isConstant(x, n) && isConstant(y, n))
        {
            const Targets<Double2> t = Design::targets(splat(x[0]), splat(y[0]));
            if (isSettled(frequency, t.frequency[0], c) && isSettled(quality, t.quality[0], c)
                && isSettled(gain, t.gain[0], c))
            {
                if (! (frequency == restingFrequency && quality == restingQuality && gain == restingGain))
                {
                    restingFrequency = frequency;
                    restingQuality = quality;
                    restingGain = gain;
                    resting = coefficients(splat(frequency), splat(quality), splat(gain));
                }
                for (int i = 0; i < n; ++i)
                {
                    run.b0[i] = resting.b0[0];
                    run.b1[i] = resting.b1[0];
                    run.b2[i] = resting.b2[0];
                    run.a2[i] = resting.a2[0];
                }
                return;
            }
            if (n == runLength && fillGlide(run, t.frequency[0], t.quality[0], t.gain[0]))
                return;
        }

        // Four samples a step, the samples in the lanes; the run's last four padded.
        alignas(32) double xs[runLength + 3], ys[runLength + 3];
        for (int i = 0; i < n; ++i)
        {
            xs[i] = x[i];
            ys[i] = y[i];
        }
        for (int i = n; i < n + 3; ++i)
        {
            xs[i] = x[n - 1];
            ys[i] = y[n - 1];
        }
        const FourStepSmoother smoother(c);
        Double4 frequencies = Double4 {} + frequency, qualities = Double4 {} + quality, gains = Double4 {} + gain;
        for (int i = 0; i < n; i += 4)
        {
            const int count = n - i < 4 ? n - i : 4;
            const Targets<Double4> t = Design::targets(loadV<Double4>(xs + i), loadV<Double4>(ys + i));
            const Double4 f = smoother.step(frequencies, t.frequency, count);
            const Double4 q = smoother.step(qualities, t.quality, count);
            const Double4 g = smoother.step(gains, t.gain, count);
            coefficients(f, q, g).storeFour(run, i);
        }
        frequency = frequencies[0];
        quality = qualities[0];
        gain = gains[0];
        restingFrequency = std::numeric_limits<double>::quiet_NaN();
    }

    // While the controls glide to held targets, a run's coefficients come from cubics through
    // exact sets (GlideRun) when they agree with exact sets at the checks (relative 1e-13) and the
    // run stays on one side of Nyquist, away from the transparent reset state.
    static constexpr double glideTolerance = 1e-13;

    /** Coefficients of a whole run gliding to held targets; false (nothing changed) when the
        cubics do not hold. */
    [[gnu::always_inline]] bool fillGlide(Run& run, double f, double q, double g) noexcept
    {
        const Double4 fs = glide.atNodes(frequency, f), qs = glide.atNodes(quality, q), gs = glide.atNodes(gain, g);
        const double nyquist = 0.5 * sampleRate;
        if ((fs[0] < nyquist) != (fs[3] < nyquist) || ! allLanes(qs * gs > 0.0))
            return false;

        const Coefficients<Double4> nodes = coefficients(fs, qs, gs);
        const Coefficients<Double4> checks
            = coefficients(glide.atChecks(frequency, f), glide.atChecks(quality, q), glide.atChecks(gain, g));
        if (! glide.interpolate(nodes, checks, glideTolerance, [&run](const Coefficients<Double4>& k, int i) { k.storeFour(run, i); }))
            return false;
        frequency = fs[3];
        quality = qs[3];
        gain = gs[3];
        restingFrequency = std::numeric_limits<double>::quiet_NaN();
        return true;
    }

    GlideRun glide;

    // Coefficients of resting controls, redone only when they come to rest elsewhere.
    double restingFrequency = std::numeric_limits<double>::quiet_NaN();
    double restingQuality = 0.0, restingGain = 0.0;
    Coefficients<Double2> resting {};
};

} // namespace Quorvane::PeakingSection

#pragma GCC diagnostic pop
