#pragma once

// The resonant filter core of LPF, HPF, BPF and SCREAMO: a two-integrator state-variable
// filter in trapezoidal form whose band-pass integrator is saturated by a tanh. X sets the
// cutoff, the resonance input the Q; both are smoothed over 120 ms and shared by every core
// of a kernel. One Stage holds the cores of both channels, left in lane 0 and right in lane 1.
//
// Speed: the coefficients of a run of samples are worked out ahead of the recursion, four
// samples at a time with one division (sinCosV: within 1e-15 of the library), copied when the
// controls rest, or, while they glide to held targets, read off cubics through a few exact sets
// (fitGlide) inside the recursion's loop (CubicRun). The recursion is regrouped so that one
// multiply-add separates a sample's tanh from the next one's (see Stage), and that tanh is
// tanhLoopScaledPair, a cubic per 1/128 with
// an absolute error below 5e-11. Against the plain formulas with the library's tan and tanh the
// output stays within 7e-10 (measured over 10 s of loud noise with X and Y swept and a stretch at
// the highest Q, at 44.1 and 96 kHz; SCREAMO within 5e-10).

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"

#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::FilterCore
{

/** Gain into each core's tanh. */
constexpr double drive = 1.04;

/** Longest run of samples whose coefficients are worked out at once. */
constexpr int runLength = GlideRun::length;

/** Per-sample coefficients of a run, in the form the recursion uses. With g the tan of the
    cutoff's half angle, k = 2 / q, e = 1 / (1 + g k + g^2) and h = k + g, the plain core is
        v = (x - h s1 - s2) e g,  bp = tanh((s1 + v) drive),  s1 = v + bp,  s2 = s2 + 2 g bp. */
struct Run
{
    alignas(32) double eg[runLength];     // e g
    alignas(32) double egh[runLength];    // e g h
    alignas(32) double alpha[runLength];  // 128 drive e: weight of v in the next tanh's argument
    alignas(32) double beta[runLength];   // 128 drive e g: weight of x - s2 in it
    alignas(32) double bpGain[runLength]; // alpha - beta 2 g' (g' of the sample before): weight of bp
    alignas(32) double twoG[runLength];   // 2 g
    alignas(32) double e[runLength];
    alignas(32) double eh[runLength];     // e h
};

/** A gliding run's coefficients, indexed as Run's arrays, read off cubics (CubicColumn). */
struct CubicRun
{
    /** alpha - beta 2 g' as Run::bpGain; never read at a run's first sample. */
    struct BpGainColumn
    {
        CubicColumn alpha, beta, twoG;
        [[gnu::always_inline]] double operator[](int i) const noexcept { return alpha[i] - beta[i] * twoG[i - 1]; }
    };

    CubicColumn eg, egh, alpha, beta, twoG, e, eh;
    BpGainColumn bpGain;
};

/** Smoothed cutoff and resonance, and the coefficients derived from them. */
struct Controls
{
    double cutoff = 0.0;    // cutoff target smoothed over 120 ms
    double resonance = 0.0; // resonance input smoothed over 120 ms

    void reset() noexcept { *this = Controls(); }

    /** Per block: the smoothing coefficient (the state's slide over glideMs) and the frequency
        scale for the rate. */
    static constexpr double glideMs = 120.0;
    void beginBlock(double sampleRate, double coefficient) noexcept
    {
        slide = coefficient;
        halfPeriod = safeDivide(0.5, sampleRate);
        glide.prepare(slide);
    }

    /** Coefficients of n <= runLength samples with cutoff controls x and resonance inputs r: in
        run, or, when the result is true, in gliding(). */
    [[gnu::always_inline]] bool fill(Run& run, const double* x, const double* r, int n) noexcept
    {
        const double target = curve(x[0], 100.0, 11000.0, 2.0);
        if (isConstant(x, n) && isConstant(r, n) && isSettled(cutoff, target, slide)
            && isSettled(resonance, r[0], slide))
        {
            // Resting controls: one set of coefficients, worked out once per rest.
            if (! (cutoff == restingCutoff && resonance == restingResonance))
            {
                restingCutoff = cutoff;
                restingResonance = resonance;
                resting = coefficients(splat(clampValue(cutoff, 60.0, 18000.0)), splat(resonance));
            }
            for (int i = 0; i < n; ++i)
                resting.store(run, i, 0);
            for (int i = 1; i < n; ++i)
                run.bpGain[i] = resting.alpha[0] - resting.beta[0] * resting.twoG[0];
            return false;
        }
        restingCutoff = std::numeric_limits<double>::quiet_NaN(); // the resting set no longer stands
        if (n == runLength && isConstant(x, n) && isConstant(r, n) && fitGlide(target, r[0]))
            return true;

        // Four samples a step, the samples in the lanes; the run's last four padded.
        alignas(32) double xs[runLength + 3], rs[runLength + 3];
        for (int i = 0; i < n + 3; ++i)
        {
            xs[i] = x[i < n ? i : n - 1];
            rs[i] = r[i < n ? i : n - 1];
        }
        const FourStepSmoother smoother(slide);
        Double4 cutoffs = Double4 {} + cutoff, resonances = Double4 {} + resonance;
        for (int i = 0; i < n; i += 4)
        {
            const int count = n - i < 4 ? n - i : 4;
            const Double4 xi = loadV<Double4>(xs + i);
            const Double4 squared = xi * xi;
            const MaskOf<Double4> finite = absV(squared) < 8.98846567431158e307; // as curve()
            const Double4 targets = selectV<Double4>(finite, 100.0 + (11000.0 - 100.0) * squared, Double4 {} + 100.0);
            const Double4 fc = smoother.step(cutoffs, targets, count);
            const Double4 res = smoother.step(resonances, loadV<Double4>(rs + i), count);
            const Set<Double4> c = coefficients(clampCutoff(fc), res);
            if (count == 4)
                c.storeFour(run, i);
            else
                for (int lane = 0; lane < count; ++lane)
                    c.store(run, i + lane, lane);
        }
        cutoff = cutoffs[0];
        resonance = resonances[0];
        linkSamples(run, n);
        return false;
    }

    /** The run fill() last found gliding, into arrays: for a loop with too little slack to
        read the cubics itself. */
    [[gnu::always_inline]] void storeGliding(Run& run) const noexcept
    {
        glide.evaluate(glideCubics, [&run](const Set<Double4>& k, int i) { k.storeFour(run, i); });
        linkSamples(run, runLength);
    }

    /** The run fill() last found gliding. */
    [[gnu::always_inline]] CubicRun gliding() const noexcept
    {
        const auto& k = glideCubics;
        const GlideRun& g = glide;
        return { g.column(k.eg), g.column(k.egh), g.column(k.alpha), g.column(k.beta), g.column(k.twoG), g.column(k.e),
                 g.column(k.eh), { g.column(k.alpha), g.column(k.beta), g.column(k.twoG) } };
    }

    double slide = 1.0, halfPeriod = 0.0;

    /** Coefficients of two or four samples. */
    template <class V>
    struct Set
    {
        V e, eg, egh, alpha, beta, twoG, eh; // eh / e = h = k + g

        [[gnu::always_inline]] void store(Run& run, int i, int lane) const noexcept
        {
            run.eg[i] = eg[lane];
            run.egh[i] = egh[lane];
            run.alpha[i] = alpha[lane];
            run.beta[i] = beta[lane];
            run.twoG[i] = twoG[lane];
            run.e[i] = e[lane];
            run.eh[i] = eh[lane];
        }

        /** The set of f applied to each coefficient. */
        template <class F>
        [[gnu::always_inline]] auto map(F f) const noexcept -> Set<decltype(f(e))>
        {
            return { f(e), f(eg), f(egh), f(alpha), f(beta), f(twoG), f(eh) };
        }

        /** f on each coefficient beside its counterpart in other. */
        template <class W, class F>
        [[gnu::always_inline]] void forEachWith(const Set<W>& other, F f) const noexcept
        {
            f(e, other.e), f(eg, other.eg), f(egh, other.egh);
            f(alpha, other.alpha), f(beta, other.beta), f(twoG, other.twoG), f(eh, other.eh);
        }

        [[gnu::always_inline]] void storeFour(Run& run, int i) const noexcept
        {
            storeV(eg, run.eg + i);
            storeV(egh, run.egh + i);
            storeV(alpha, run.alpha + i);
            storeV(beta, run.beta + i);
            storeV(twoG, run.twoG + i);
            storeV(e, run.e + i);
            storeV(eh, run.eh + i);
        }
    };

    /** The coefficients of the smoothed controls as they stand (in both lanes). */
    Set<Double2> current() const noexcept
    {
        return coefficients(splat(clampValue(cutoff, 60.0, 18000.0)), splat(resonance));
    }

private:
    // While the controls glide to held targets, a run's coefficients come from cubics through
    // exact sets (GlideRun) when they agree with exact sets at the checks (relative 1e-11, which
    // moves the output by far less than the tanh's error) and no clamp of the cutoff or the Q
    // taming lies inside the run. Early in a steep glide the check fails: the exact path runs.
    static constexpr double glideTolerance = 1e-11;

    /** Cubics for the coefficients of a whole run gliding to cutoff target fc and resonance
        target res; false (nothing changed) when they do not hold. */
    [[gnu::always_inline]] bool fitGlide(double fc, double res) noexcept
    {
        const Double4 nodeCutoffs = glide.atNodes(cutoff, fc), nodeResonances = glide.atNodes(resonance, res);
        const Double4 first = Double4 {} + nodeCutoffs[0], last = Double4 {} + nodeCutoffs[3];
        const Double4 bounds { 60.0, 18000.0, 0.9 / 0.00056, 0.499 * 3.14159265358979 / (twoPi * halfPeriod) };
        if (! allLanes((first < bounds) == (last < bounds)))
            return false;

        const Set<Double4> nodes = coefficients(clampCutoff(nodeCutoffs), nodeResonances);
        const Set<Double4> checks = coefficients(clampCutoff(glide.atChecks(cutoff, fc)), glide.atChecks(resonance, res));
        bool allHold = false;
        const Set<CubicThroughFour> cubics = glide.fit(nodes, checks, glideTolerance, allHold);
        if (! allHold)
            return false;
        glideCubics = cubics;
        cutoff = nodeCutoffs[3];
        resonance = nodeResonances[3];
        return true;
    }

    /** A run's first sample starts from the states, not from the sample before. */
    [[gnu::always_inline]] static void linkSamples(Run& run, int n) noexcept
    {
        for (int i = 1; i < n; ++i)
            run.bpGain[i] = run.alpha[i] - run.beta[i] * run.twoG[i - 1];
    }

    template <class V>
    [[gnu::always_inline]] static V clampCutoff(V fc) noexcept
    {
        return minV<V>(-minV<V>(-fc, V {} - 60.0), V {} + 18000.0);
    }

    template <class V>
    [[gnu::always_inline]] Set<V> coefficients(V fc, V res) const noexcept
    {
        // The cutoff's half angle stays below a quarter turn, where tan() turns negative and the
        // filter unstable: at rates below 22 kHz the top cutoffs sit at Nyquist instead.
        const SinCosOf<V> w = sinCosV(minV<V>(fc * twoPi * halfPeriod, V {} + 0.499 * 3.14159265358979));
        const V sn = w.sine, cs = w.cosine;

        // The resonance is tamed at low cutoffs: k1 grows from 0.1 to 1 up to 1607 Hz. The
        // cutoff is at least 60 Hz, so k1 is never the 0.1 of a zero cutoff.
        const V clamped = minV<V>(-minV<V>(-res, V {}), V {} + 1.0);
        const V r = clamped * clamped;
        const V k1 = minV<V>(0.00056 * fc, V {} + 0.9) + 0.1;
        const V q = 2.0 * k1 * (0.5 + 5.5 * r);

        // With g = sin / cos and k = 2 / q (sin^2 + cos^2 = 1), e = cos^2 q / (q + 2 sin cos) and
        // h = (2 cos + sin q) / (q cos): one division serves them all.
        const V d = q + 2.0 * sn * cs;
        const V inverse = 1.0 / (d * cs);
        const V overD = cs * inverse, overCos = d * inverse;
        const V g = sn * overCos;
        const V e = cs * cs * q * overD;
        const V m = 2.0 * cs + sn * q; // h q cos
        const V eg = cs * sn * q * overD;
        constexpr double scale = 128.0 * drive;
        return { e, eg, sn * m * overD, scale * e, scale * eg, 2.0 * g, cs * m * overD };
    }

    GlideRun glide;
    Set<CubicThroughFour> glideCubics {};

    double restingCutoff = std::numeric_limits<double>::quiet_NaN();
    double restingResonance = std::numeric_limits<double>::quiet_NaN();
    Set<Double2> resting {};
};

/** The two channels' cores of one stage. The argument of a sample's tanh is written as
    bpGain bp' + (alpha v' + beta (x - s2')), primes for the sample before: everything but the
    first product is ready before bp' is, so one multiply-add follows each tanh instead of the
    six of the plain form. A run's first sample starts from the states themselves. */
struct Stage
{
    Double2 s1 = splat(0.0); // first integrator (band-pass)
    Double2 s2 = splat(0.0); // second integrator (low-pass); at rest, or a reset would thump

    // Within a run: v and the tanh's argument (times 128) of the current sample.
    Double2 v = splat(0.0), t = splat(0.0);

    void reset() noexcept { *this = Stage(); }

    /** The current sample is a run's first, i, with input x. */
    template <class C>
    [[gnu::always_inline]] void begin(const C& c, int i, Double2 x) noexcept
    {
        v = splat(c.eg[i]) * (x - s2) - splat(c.egh[i]) * s1;
        t = splat(128.0 * drive) * (s1 + v);
    }

    /** The current sample's band-pass output. */
    [[gnu::always_inline]] Double2 bandpass() const noexcept { return tanhLoopScaledPair(t); }

    /** Low-pass output of sample i, before advancing. */
    template <class C>
    [[gnu::always_inline]] Double2 lowpass(const C& c, int i, Double2 bp) const noexcept
    {
        return s2 + splat(0.5 * c.twoG[i]) * bp;
    }

    /** High-pass output of sample i with input x, before advancing. */
    template <class C>
    [[gnu::always_inline]] Double2 highpass(const C& c, int i, Double2 x) const noexcept
    {
        return splat(c.e[i]) * (x - s2) - splat(c.eh[i]) * s1;
    }

    /** From sample i, whose band-pass output was bp, to sample i + 1 with input x. */
    template <class C>
    [[gnu::always_inline]] void advance(const C& c, int i, Double2 bp, Double2 x) noexcept
    {
        const Double2 s1Next = v + bp;
        const Double2 s2Next = s2 + splat(c.twoG[i]) * bp;
        t = splat(c.bpGain[i + 1]) * bp + (splat(c.alpha[i + 1]) * v + splat(c.beta[i + 1]) * (x - s2));
        v = splat(c.eg[i + 1]) * (x - s2Next) - splat(c.egh[i + 1]) * s1Next;
        s1 = s1Next;
        s2 = s2Next;
    }

    /** Sample i, whose band-pass output was bp, ends the run. */
    template <class C>
    [[gnu::always_inline]] void end(const C& c, int i, Double2 bp) noexcept
    {
        s1 = v + bp;
        s2 = s2 + splat(c.twoG[i]) * bp;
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

    [[gnu::always_inline]] void run(const double* const* in, double* const* out, int n) noexcept
    {
        controls.beginBlock(sampleRate, slide(Controls::glideMs));
        Stage local = core; // in registers: the output pointers could alias the members
        Run coefficients;
        for (int start = 0; start < n; start += runLength)
        {
            const int m = n - start < runLength ? n - start : runLength;
            const double* const l = in[0] + start;
            const double* const r = in[1] + start;
            double* const outL = out[0] + start;
            double* const outR = out[1] + start;
            const auto recursion = [&](const auto& c) __attribute__((always_inline)) {
                local.begin(c, 0, loadPair(l, r, 0));
                for (int i = 0;; ++i)
                {
                    const Double2 bp = local.bandpass();
                    Double2 y;
                    if constexpr (tap == Tap::lowpass)
                        y = local.lowpass(c, i, bp);
                    else if constexpr (tap == Tap::highpass)
                        y = local.highpass(c, i, loadPair(l, r, i));
                    else
                        y = bp;
                    storePair(y, outL, outR, i);
                    if (i + 1 == m)
                    {
                        local.end(c, i, bp);
                        break;
                    }
                    local.advance(c, i, bp, loadPair(l, r, i + 1));
                }
            };
            if (controls.fill(coefficients, in[2] + start, in[3] + start, m))
                recursion(controls.gliding());
            else
                recursion(coefficients);
        }
        core = local;
    }
};

} // namespace Quorvane::FilterCore

#pragma GCC diagnostic pop
