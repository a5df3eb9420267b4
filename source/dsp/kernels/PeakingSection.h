#pragma once

// The peaking biquad of PEAK EQ and NOTCH EQ (the usual peaking-equaliser coefficients with
// A = 10^(dB/40) and alpha = sin(w0)/(2Q)), followed by a tanh. X sets the centre frequency;
// each equaliser maps Y to its own quality and gain. Frequency, quality and gain are smoothed
// over 60 ms. Left and right run in the two lanes.
//
// Speed: while the controls move, targets and coefficients of a run of samples are worked out
// ahead of the biquad, two samples at a time (expPair for the decibels, sinCosPair, both within
// 2e-16 of the library); resting controls reuse one set. Against the plain formulas with pow,
// sin and cos the output stays within 1e-13 (10 s of loud noise with X and Y swept, 44.1 and
// 96 kHz).

#include "dsp/KernelRuntime.h"
#include "dsp/SimdMath.h"

#include <limits>

namespace Quorvane::PeakingSection
{

/** Targets of two samples. */
struct Targets
{
    Double2 frequency;
    Double2 quality;
    Double2 gain; // linear
};

/** curve(v, lo, hi, 0.5) of both lanes. */
[[gnu::always_inline]] inline Double2 curveSqrt(Double2 v, double lo, double hi) noexcept
{
    const Double2 p = sqrtPair(v);
    const Mask2 finite = absPair(p) < splat(std::numeric_limits<double>::infinity()); // false for NaN
    return select(finite, lo + (hi - lo) * p, splat(lo));
}

/** clampValue of both lanes (NaN takes hi, which no control reaches). */
[[gnu::always_inline]] inline Double2 clampPair(Double2 v, double lo, double hi) noexcept
{
    return -minPair(-minPair(v, splat(hi)), splat(-lo));
}

/** dbToGain of both lanes. */
[[gnu::always_inline]] inline Double2 dbToGainPair(Double2 db) noexcept
{
    return expPair(db * (0.05 * 2.302585092994045684));
}

/** 80 Hz at X = 0 to 18000 Hz at X = 1. */
[[gnu::always_inline]] inline Double2 centreFrequency(Double2 x) noexcept
{
    return clampPair(80.0 + (18000.0 - 80.0) * (x * x), 60.0, 18000.0);
}

/** Design supplies static Targets targets(Double2 x, Double2 y), forced inline. */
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
        const double c = slideCoefficient(60.0, sr);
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
            for (int i = 0; i < m; ++i)
                storePair(tanhPair(loadPair(outL, outR, i)), outL, outR, i);
        }
        x1 = px1;
        x2 = px2;
        y1 = py1;
        y2 = py2;
    }

private:
    static constexpr int runLength = 64;

    /** Per-sample coefficients of a run; a1 equals b1. */
    struct Run
    {
        alignas(16) double b0[runLength + 1], b1[runLength + 1], b2[runLength + 1], a2[runLength + 1];
    };

    struct Coefficients
    {
        Double2 b0, b1, b2, a2;
    };

    [[gnu::always_inline]] Coefficients coefficients(Double2 f, Double2 q, Double2 g) const noexcept
    {
        // A gain of exactly 0 (only the reset state) would divide by zero: it leaves alpha A and
        // beta at 0, which makes the section transparent.
        const Double2 a = sqrtPair(g);
        const SinCosPair trig = sinCosPair(safeDividePair(twoPi * f, splat(sr)));
        const Double2 alpha = safeDividePair(trig.sine * 0.5, q);
        const Double2 beta = alpha * safeDividePair(splat(1.0), a);
        const Double2 norm = safeDividePair(splat(1.0), 1.0 + beta);
        return { (1.0 + alpha * a) * norm, -2.0 * trig.cosine * norm, (1.0 - alpha * a) * norm, (1.0 - beta) * norm };
    }

    [[gnu::always_inline]] void fill(Run& run, const double* x, const double* y, int n, double c) noexcept
    {
        if (isConstant(x, n) && isConstant(y, n))
        {
            const Targets t = Design::targets(splat(x[0]), splat(y[0]));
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
        }

        alignas(16) double f[runLength + 1], q[runLength + 1], g[runLength + 1];
        for (int i = 0; i < n; i += 2)
        {
            const int next = i + 1 < n ? i + 1 : i;
            const Targets t = Design::targets(Double2 { x[i], x[next] }, Double2 { y[i], y[next] });
            storePair(t.frequency, f, f + 1, i);
            storePair(t.quality, q, q + 1, i);
            storePair(t.gain, g, g + 1, i);
        }
        f[n] = f[n - 1]; // the odd lane of an odd run
        q[n] = q[n - 1];
        g[n] = g[n - 1];
        for (int i = 0; i < n; ++i)
        {
            frequency = smooth(frequency, f[i], c);
            quality = smooth(quality, q[i], c);
            gain = smooth(gain, g[i], c);
            f[i] = frequency;
            q[i] = quality;
            g[i] = gain;
        }
        for (int i = 0; i < n; i += 2)
        {
            const Coefficients k = coefficients(loadPair(f, f + 1, i), loadPair(q, q + 1, i), loadPair(g, g + 1, i));
            storePair(k.b0, run.b0, run.b0 + 1, i);
            storePair(k.b1, run.b1, run.b1 + 1, i);
            storePair(k.b2, run.b2, run.b2 + 1, i);
            storePair(k.a2, run.a2, run.a2 + 1, i);
        }
        restingFrequency = std::numeric_limits<double>::quiet_NaN();
    }

    // Coefficients of resting controls, redone only when they come to rest elsewhere.
    double restingFrequency = std::numeric_limits<double>::quiet_NaN();
    double restingQuality = 0.0, restingGain = 0.0;
    Coefficients resting {};
};

} // namespace Quorvane::PeakingSection
