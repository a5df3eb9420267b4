// Plain per-sample reference: plainSpectre in tests/dsp/references/PlainSpectre.h.
#include "dsp/kernels/Spectre.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>

// 256-bit vectors only ever live inside process() (see below): no ABI is involved.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Spectre
{

namespace
{
    double targetFundamental(double x) noexcept { return noteToHz(curve(x, 36.0, 59.0, 1.0)); }

    constexpr int chunkLength = 64;

    // The eight harmonics in two vectors of four: two 256-bit registers on AVX2 machines, four
    // 128-bit ones elsewhere. Everything here is inlined into process(), so that each per-CPU
    // build gets its own copy. Approximations: the paired tanh and cos and the four-wide exp
    // (SimdMath.h), cos(k theta) by recurrence, r^k by products, sums regrouped, and while X and
    // Y are held over a chunk the smoothers' closed form (HeldGlide) and exp and cos carried
    // from the chunk's first sample by short series (fromFirst); against the plain per-sample
    // formula over 10 s of swept, stepped or held noise at the narrowest bands the output stays
    // within 1.3e-10 at 44.1 kHz and 3.3e-10 at 96 kHz.
    /** Rows a..d become columns: on return a holds { a0, b0, c0, d0 }, b { a1, b1, c1, d1 }... */
    [[gnu::always_inline]] inline void transpose(Double4& a, Double4& b, Double4& c, Double4& d) noexcept
    {
        using Index = Mask4;
        const Double4 ab0 = __builtin_shuffle(a, b, Index { 0, 4, 2, 6 });
        const Double4 ab1 = __builtin_shuffle(a, b, Index { 1, 5, 3, 7 });
        const Double4 cd0 = __builtin_shuffle(c, d, Index { 0, 4, 2, 6 });
        const Double4 cd1 = __builtin_shuffle(c, d, Index { 1, 5, 3, 7 });
        a = __builtin_shuffle(ab0, cd0, Index { 0, 1, 4, 5 });
        b = __builtin_shuffle(ab1, cd1, Index { 0, 1, 4, 5 });
        c = __builtin_shuffle(ab0, cd0, Index { 2, 3, 6, 7 });
        d = __builtin_shuffle(ab1, cd1, Index { 2, 3, 6, 7 });
    }

    /** cos of both lanes, for 0 <= t < 2^20 (else the library). */
    [[gnu::always_inline]] inline Double2 cosPair(Double2 t) noexcept
    {
        if (! detail::reducible(t))
            return Double2 { std::cos(t[0]), std::cos(t[1]) };
        auto q = detail::reduce(t);
        q.k += Mask2 { 1, 1 }; // cos t = sin (t + pi/2)
        return detail::sineOf(q);
    }

    /** Zeros after the first m values up to the next multiple of four: passes that read four
        at a time must find numbers there. */
    [[gnu::always_inline]] inline void zeroToFour(double* v, int m) noexcept
    {
        for (int i = m; (i & 3) != 0; ++i)
            v[i] = 0.0;
    }

    /** cosPair on four lanes (the same values). */
    [[gnu::always_inline]] inline Double4 cosQuad(Double4 t) noexcept
    {
        if (! detail::reducibleV(t))
            return Double4 { std::cos(t[0]), std::cos(t[1]), std::cos(t[2]), std::cos(t[3]) };
        auto q = detail::reduce(t);
        q.k += Mask4 { 1, 1, 1, 1 };
        return detail::sineOf(q);
    }

    /** The resonators of harmonics 1..4 (index 0) and 5..8 (index 1): pole radius r, r^2,
        1 - r and a = 2 r cos(k theta). */
    struct Poles
    {
        Double4 r[2], rr[2], g[2], a[2];
    };

    /** Poles from r1 = exp(-u) and c1 = cos(theta) of the first harmonic: r^k as powers of r1
        and cos(k theta) by the Chebyshev recurrence (a few rounding steps from the library's
        cos, below 1e-14), so that moving controls cost one exp and one cos a sample. */
    [[gnu::always_inline]] inline Poles polesFor(double r1, double c1) noexcept
    {
        const double r2 = r1 * r1, r3 = r2 * r1, r4 = r3 * r1;
        const double c2 = 2.0 * c1 * c1 - 1.0, c3 = 2.0 * c1 * c2 - c1, c4 = 2.0 * c2 * c2 - 1.0;
        const Double4 rLow { r1, r2, r3, r4 };
        const Double4 cLow { c1, c2, c3, c4 };
        // cos((4 + k) theta) = 2 cos(4 theta) cos(k theta) - cos((4 - k) theta)
        const Double4 cHigh = 2.0 * c4 * cLow - Double4 { c3, c2, c1, 1.0 };
        Poles p;
        p.r[0] = rLow;
        p.r[1] = rLow * r4;
        const Double4 c[2] = { cLow, cHigh };
        for (int h = 0; h < 2; ++h)
        {
            p.rr[h] = p.r[h] * p.r[h];
            p.g[h] = 1.0 - p.r[h];
            p.a[h] = 2.0 * p.r[h] * c[h];
        }
        return p;
    }

    /** Histories of four harmonics: the first resonator's inputs x and outputs y, the second's
        outputs z (its inputs are the first's outputs). */
    struct Bank
    {
        Double4 x1, x2, y1, y2, z1, z2;
    };

    /** One sample of both resonators in series; the second's unflushed output. */
    [[gnu::always_inline]] inline Double4 resonate(Bank& s, Double4 x, const Poles& p, int h) noexcept
    {
        const Double4 v = flushDenormalV(p.a[h] * s.y1 - p.rr[h] * s.y2 + p.g[h] * (x - p.r[h] * s.x2));
        const Double4 w = p.a[h] * s.z1 - p.rr[h] * s.z2 + p.g[h] * (v - p.r[h] * s.y2);
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = v;
        s.z2 = s.z1;
        s.z1 = flushDenormalV(w);
        return w;
    }

    /** The chunk's controls: per sample while they move, once when they rest. */
    struct Controls
    {
        bool held;
        double base[chunkLength];  // clamped base delay, samples
        double drive[chunkLength]; // gain into tanh
        double r1[chunkLength];    // pole radius of the first harmonic
        double c1[chunkLength];    // cos of the first harmonic's angle
    };

    /** Reads the chunk's taps into taps[k][i] and writes its input into the line. The reads of a
        run come first wherever the shortest tap reaches further back than the run is long; a tap
        that reaches into the run itself is read sample by sample between the writes. */
    [[gnu::always_inline]] inline void readTaps(Delay& line, const Controls& k, const double* mono,
                                                double (*taps)[chunkLength], int m) noexcept
    {
        int done = 0;
        while (done < m)
        {
            int len = m - done;
            double shortest = k.base[k.held ? 0 : done];
            if (! k.held)
                for (int i = done + 1; i < m; ++i)
                    shortest = std::min(shortest, k.base[i]);
            if (! (shortest > len))
                len = shortest > 1.0 ? (int) std::ceil(shortest) - 1 : 0;

            if (len == 0)
            {
                const double b = k.base[k.held ? 0 : done];
                for (int h = 0; h < numHarmonics; ++h)
                    taps[h][done] = line.readLinear((h + 1) * b);
                line.write(mono[done]);
                line.advance();
                ++done;
                continue;
            }

            if (k.held)
                for (int h = 0; h < numHarmonics; ++h)
                    line.readLinearRun((h + 1) * k.base[0], taps[h] + done, len);
            else
                for (int h = 0; h < numHarmonics; ++h)
                    line.readLinearRun(k.base + done, taps[h] + done, len, (double) (h + 1));
            line.writeRun(mono + done, len);
            done += len;
        }
    }

    /** The resonator bank over the chunk's taps, four samples at a time, into tanh. */
    template <bool moving>
    [[gnu::always_inline]] inline void resonateChunk(Bank (&bank)[2], Poles& poles, const Controls& k,
                                                     const double (*taps)[chunkLength], double* outL,
                                                     double* outR, int m) noexcept
    {
        int i = 0;
        for (; i + 4 <= m; i += 4)
        {
            // Four samples of eight taps, turned into four samples' vectors over the harmonics.
            Double4 low[4], high[4];
            for (int h = 0; h < 4; ++h)
            {
                low[h] = loadV<Double4>(taps[h] + i);
                high[h] = loadV<Double4>(taps[h + 4] + i);
            }
            transpose(low[0], low[1], low[2], low[3]);
            transpose(high[0], high[1], high[2], high[3]);

            Double4 sums[4];
            if constexpr (moving)
            {
                // polesFor() of the four samples at once, over the samples, then turned into each
                // sample's vectors over the harmonics.
                // c[k] holds 2 cos((k + 1) theta), which the recurrence gives as exactly twice
                // polesFor()'s, and a = r c with one multiply.
                Double4 r[numHarmonics], c[numHarmonics];
                r[0] = loadV<Double4>(k.r1 + i);
                c[0] = 2.0 * loadV<Double4>(k.c1 + i);
                r[1] = r[0] * r[0];
                r[2] = r[1] * r[0];
                r[3] = r[2] * r[0];
                c[1] = c[0] * c[0] - 2.0;
                c[2] = c[0] * c[1] - c[0];
                c[3] = c[1] * c[1] - 2.0;
                for (int h = 0; h < 4; ++h)
                    r[4 + h] = r[h] * r[3];
                c[4] = c[3] * c[0] - c[2];
                c[5] = c[3] * c[1] - c[1];
                c[6] = c[3] * c[2] - c[0];
                c[7] = c[3] * c[3] - 2.0;
                for (int h = 0; h < numHarmonics; h += 4)
                {
                    transpose(r[h], r[h + 1], r[h + 2], r[h + 3]);
                    transpose(c[h], c[h + 1], c[h + 2], c[h + 3]);
                }
                for (int j = 0; j < 4; ++j)
                {
                    // Sample j's lanes: r[j] and c[j] for harmonics 1..4, r[4 + j], c[4 + j] for 5..8.
                    for (int h = 0; h < 2; ++h)
                    {
                        const Double4 rj = r[4 * h + j];
                        poles.r[h] = rj;
                        poles.rr[h] = rj * rj;
                        poles.g[h] = 1.0 - rj;
                        poles.a[h] = rj * c[4 * h + j];
                    }
                    sums[j] = resonate(bank[0], low[j], poles, 0) + resonate(bank[1], high[j], poles, 1);
                }
            }
            else
                for (int j = 0; j < 4; ++j)
                    sums[j] = resonate(bank[0], low[j], poles, 0) + resonate(bank[1], high[j], poles, 1);
            transpose(sums[0], sums[1], sums[2], sums[3]);
            Double4 drive = splat4(k.drive[0]);
            if constexpr (moving)
                drive = loadV<Double4>(k.drive + i);
            const Double4 driven = drive * ((sums[0] + sums[2]) + (sums[1] + sums[3]));
            const Double2 a = tanhPair(Double2 { driven[0], driven[1] });
            const Double2 b = tanhPair(Double2 { driven[2], driven[3] });
            const Double4 wet { a[0], a[1], b[0], b[1] };
            storeV(wet, outL + i);
            storeV(wet, outR + i);
        }

        for (; i < m; ++i)
        {
            const Double4 low { taps[0][i], taps[1][i], taps[2][i], taps[3][i] };
            const Double4 high { taps[4][i], taps[5][i], taps[6][i], taps[7][i] };
            if constexpr (moving)
                poles = polesFor(k.r1[i], k.c1[i]);
            const Double4 s = resonate(bank[0], low, poles, 0) + resonate(bank[1], high, poles, 1);
            const double drive = k.drive[moving ? i : 0];
            const double wet = tanhPair(splat(drive * ((s[0] + s[2]) + (s[1] + s[3]))))[0];
            outL[i] = wet;
            outR[i] = wet;
        }
    }

    /** r1 = exp(exponent) and c1 = cos(angle) of a chunk whose exponent and angle stay within
        1/64 of their first values (as they do while gliding over a chunk at usual rates): both
        worked out once, at the first sample, and carried to the others by the series of exp d
        and of cos d and sin d for the difference d, which end below 1e-19 there. False when a
        difference is larger: the values stored are then to be worked out afresh. */
    [[gnu::always_inline]] inline bool fromFirst(const double* exponent, const double* angle, Controls& k,
                                                 int m) noexcept
    {
        const Double4 e0 = splat4(exponent[0]), t0 = splat4(angle[0]);
        const Double2 r0 = expV(Double2 { exponent[0], exponent[0] });
        const SinCosPair first = sinCosPair(Double2 { angle[0], angle[0] });
        const Double4 r = splat4(r0[0]), sine = splat4(first.sine[0]), cosine = splat4(first.cosine[0]);
        Mask4 far {};
        for (int i = 0; i < m; i += 4)
        {
            const Double4 d = loadV<Double4>(exponent + i) - e0;
            const Double4 expD = 1.0 + d * (1.0 + d * (1.0 / 2.0 + d * (1.0 / 6.0 + d * (1.0 / 24.0 + d * (1.0 / 120.0 + d * (1.0 / 720.0 + d * (1.0 / 5040.0)))))));
            storeV(r * expD, k.r1 + i);
            const Double4 t = loadV<Double4>(angle + i) - t0, z = t * t;
            far |= (absV(d) > 1.0 / 64.0) | (absV(t) > 1.0 / 64.0);
            const Double4 cosT = 1.0 + z * (-1.0 / 2.0 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * (1.0 / 40320.0))));
            const Double4 sinT = t * (1.0 + z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0))));
            storeV(cosine * cosT - sine * sinT, k.c1 + i);
        }
        return allLanes(far == 0);
    }

    /** What process() hands a chunk whose controls move, or glide towards held values. */
    struct ChunkContext
    {
        double c, omega, msToSamples, delayTarget;
        bool controlsHeld;
    };

    /** A chunk whose controls are not at rest: per-sample controls and poles, and taps read at
        per-sample delays. Built on its own (with its own per-CPU clones): inlined into
        process(), it made the compiler keep the resting loop's values in worse places. */
    QUORVANE_HOT_LOOP void movingChunk(State& s, Bank (&bank)[2], Poles& poles, const ChunkContext& ctx,
                                       const double* const* in, double* const* out, int start, int m)
    {
        const double c = ctx.c, omega = ctx.omega;
        const double* inL = in[0] + start;
        const double* inR = in[1] + start;
        const double* x = in[2] + start;
        const double* y = in[3] + start;

        Controls k;
        k.held = false;
        // r1 and c1 four at a time: the lanes past m must be numbers.
        double angle[chunkLength], exponent[chunkLength];
        if (ctx.controlsHeld)
        {
            // Held X and Y (a glide after a reset, or a block of a moving control): the
            // smoothers' values from their closed form, four at a time.
            if (s.glideCoefficient != c)
            {
                s.glide = HeldGlide<chunkLength>(c);
                s.glideCoefficient = c;
            }
            double tones[chunkLength], fundamentals[chunkLength], bases[chunkLength];
            s.glide.run(s.tone, x[0], tones, m);
            s.glide.run(s.fundamental, s.target, fundamentals, m);
            s.glide.run(s.baseDelay, ctx.delayTarget, bases, m);
            for (double* v : { tones, fundamentals, bases })
                zeroToFour(v, m);
            // As the moving loop below, four at a time (clampValue and safeDivide as selects).
            for (int i = 0; i < m; i += 4)
            {
                const Double4 h = 1.0 - loadV<Double4>(tones + i);
                const Double4 b = loadV<Double4>(bases + i);
                storeV(selectV<Double4>(b <= 1.0, splat4(1.0),
                                                    selectV<Double4>(b > 50000.0, splat4(50000.0), b)), k.base + i);
                storeV(8.0 * h + 2.0, k.drive + i);
                const Double4 f = loadV<Double4>(fundamentals + i);
                const Double4 divisor = 89.0 * h + 10.0;
                const Mask4 zero = divisor == 0.0;
                const Double4 ratio = f / selectV<Double4>(zero, splat4(1.0), divisor);
                storeV(-selectV<Double4>(zero, Double4 {}, ratio) * omega, exponent + i);
                storeV(f * omega, angle + i);
            }
        }
        else
            for (int i = 0; i < m; ++i)
            {
                s.tone = smooth(s.tone, x[i], c);
                const double h = 1.0 - s.tone;
                if (x[i] != s.targetOf)
                {
                    s.targetOf = x[i];
                    s.target = targetFundamental(s.targetOf);
                }
                s.fundamental = smooth(s.fundamental, s.target, c);
                s.baseDelay = smooth(s.baseDelay, ctx.msToSamples * curve(y[i], 1.0, 400.0, 2.0), c);

                k.base[i] = clampValue(s.baseDelay, 1.0, 50000.0);
                k.drive[i] = 8.0 * h + 2.0;
                exponent[i] = -safeDivide(s.fundamental, 89.0 * h + 10.0) * omega;
                angle[i] = s.fundamental * omega;
            }
        zeroToFour(exponent, m);
        zeroToFour(angle, m);
        if (! (ctx.controlsHeld && fromFirst(exponent, angle, k, m)))
            for (int i = 0; i < m; i += 4)
            {
                storeV(expV(loadV<Double4>(exponent + i)), k.r1 + i);
                storeV(cosQuad(loadV<Double4>(angle + i)), k.c1 + i);
            }

        double mono[chunkLength];
        for (int i = 0; i < m; ++i)
            mono[i] = 0.5 * (inL[i] + inR[i]);

        alignas(32) double taps[numHarmonics][chunkLength];
        readTaps(s.line, k, mono, taps, m);
        // Locals, which the compiler keeps in registers (it may not keep the caller's there).
        Bank local[2] = { bank[0], bank[1] };
        Poles last = poles;
        resonateChunk<true>(local, last, k, taps, out[0] + start, out[1] + start, m);
        bank[0] = local[0];
        bank[1] = local[1];
        poles = last;
    }
} // namespace

void State::reset()
{
    line.reset(400000);
    tone = fundamental = baseDelay = 0.0;
    first = second = Resonators {};
    targetOf = 0.0;
    target = targetFundamental(0.0);
    std::fill_n(radius, numHarmonics, 0.0);
    std::fill_n(feedback, numHarmonics, 0.0);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(20.0);
    const double omega = safeDivide(twoPi, sampleRate);
    const double msToSamples = sampleRate * 0.001;

    Bank bank[2];
    for (int h = 0; h < 2; ++h)
    {
        bank[h].x1 = loadV<Double4>(first.x1 + 4 * h);
        bank[h].x2 = loadV<Double4>(first.x2 + 4 * h);
        bank[h].y1 = loadV<Double4>(first.y1 + 4 * h);
        bank[h].y2 = loadV<Double4>(first.y2 + 4 * h);
        bank[h].z1 = loadV<Double4>(second.y1 + 4 * h);
        bank[h].z2 = loadV<Double4>(second.y2 + 4 * h);
    }
    Poles poles {};

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min(chunkLength, n - start);
        const double* inL = in[0] + start;
        const double* inR = in[1] + start;
        const double* x = in[2] + start;
        const double* y = in[3] + start;

        if (isConstant(x, m) && x[0] != targetOf)
        {
            targetOf = x[0];
            target = targetFundamental(targetOf);
        }
        const double delayTarget = msToSamples * curve(y[0], 1.0, 400.0, 2.0);

        const bool controlsHeld = isConstant(x, m) && isConstant(y, m);
        if (! (controlsHeld && isSettled(tone, x[0], c) && isSettled(fundamental, target, c)
               && isSettled(baseDelay, delayTarget, c)))
        {
            movingChunk(*this, bank, poles, { c, omega, msToSamples, delayTarget, controlsHeld }, in, out, start, m);
            continue;
        }

        Controls k;
        k.held = true;
        const double h = 1.0 - tone;
        k.base[0] = clampValue(baseDelay, 1.0, 50000.0);
        k.drive[0] = 8.0 * h + 2.0;
        poles = polesFor(std::exp(-safeDivide(fundamental, 89.0 * h + 10.0) * omega),
                         cosPair(splat(fundamental * omega))[0]);

        double mono[chunkLength];
        for (int i = 0; i < m; ++i)
            mono[i] = 0.5 * (inL[i] + inR[i]);

        alignas(32) double taps[numHarmonics][chunkLength];
        readTaps(line, k, mono, taps, m);
        resonateChunk<false>(bank, poles, k, taps, out[0] + start, out[1] + start, m);
    }

    for (int h = 0; h < 2; ++h)
    {
        storeV(bank[h].x1, first.x1 + 4 * h);
        storeV(bank[h].x2, first.x2 + 4 * h);
        storeV(bank[h].y1, first.y1 + 4 * h);
        storeV(bank[h].y2, first.y2 + 4 * h);
        storeV(bank[h].y1, second.x1 + 4 * h);
        storeV(bank[h].y2, second.x2 + 4 * h);
        storeV(bank[h].z1, second.y1 + 4 * h);
        storeV(bank[h].z2, second.y2 + 4 * h);
        if (n > 0)
        {
            storeV(poles.r[h], radius + 4 * h);
            storeV(poles.a[h], feedback + 4 * h);
        }
    }
}

} // namespace Quorvane::Spectre
