// Plain per-sample reference: plainVowel in tests/dsp/references/PlainVowel.h.
#include "dsp/kernels/Vowel.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"

#include <algorithm>
#include <cstring>

// 256-bit vectors only ever live inside process(): no ABI is involved.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Vowel
{

const double formantTable[numVowels][numFormants] = {
    { 660.0, 1700.0, 2400.0 },
    { 530.0, 1850.0, 2500.0 },
    { 400.0, 2000.0, 2550.0 },
    { 300.0, 870.0, 2250.0 },
    { 640.0, 1200.0, 2400.0 },
};

Tuning tuningFor(double frequency, double sampleRate) noexcept
{
    const double w0 = safeDivide(twoPi * frequency, sampleRate);
    return { std::sin(w0), std::cos(w0) };
}

Coefficients bandPass(const Tuning& tuning, double q) noexcept
{
    const double alpha = safeDivide(tuning.sinW0 * 0.5, q);
    const double norm = safeDivide(1.0, 1.0 + alpha);
    Coefficients k;
    k.b0 = alpha * norm;
    k.b1 = 0.0;
    k.b2 = -alpha * norm;
    k.a1 = -2.0 * tuning.cosW0 * norm;
    k.a2 = (1.0 - alpha) * norm;
    return k;
}

int vowelForX(double x) noexcept
{
    return (int) clampValue(roundHalfAway(curve(x, 1.0, 5.0, 1.0)), 1.0, 5.0);
}

void State::reset()
{
    width = 0.0;
    for (auto& b : biquads)
        b = Biquad {};
    coefficientsVowel = 0;
    coefficientsWidth = -1.0;
    widthGlide.prepare(slide(60.0));
    for (int v = 0; v < numVowels; ++v)
        for (int f = 0; f < numFormants; ++f)
            tunings[v][f] = tuningFor(formantTable[v][f], sampleRate);
}

namespace
{
    // Formants 1 and 2 side by side in one four-lane vector (left, right, left, right) and
    // formant 3 in a pair: all three band-passes of both channels in two registers on AVX2
    // machines. Everything here is inlined into each per-CPU build of process(). The only
    // approximations are the paired tanh, the folded divisions (bandsFor, and the one shared
    // division of a gliding width), a gliding band worked out from its b0 (filterOf) and the
    // closed form of the glide (HeldGlide): the output stays within 3e-13 of the plain
    // per-sample formula (10 s of swept and of block-held noise at Q = 10, 44.1 and 96 kHz).

    /** Coefficients of the three bands: b0, a1, a2 of formants 1 and 2 as { f1, f1, f2, f2 }
        (one per lane of a channel pair), of formant 3 as a pair. */
    struct Bands
    {
        Double4 b0, a1, a2;
        Double2 b0Last, a1Last, a2Last;
    };

    /** sin w0 and cos w0 of the three formants of a vowel, in lanes 0..2. */
    struct VowelTuning
    {
        Double4 sinW0, cosW0;
    };

    [[gnu::always_inline]] inline VowelTuning tuningOf(const Tuning (&t)[numFormants]) noexcept
    {
        return { Double4 { t[0].sinW0, t[1].sinW0, t[2].sinW0, 0.0 }, Double4 { t[0].cosW0, t[1].cosW0, t[2].cosW0, 1.0 } };
    }

    /** bandPass() of all three formants at once, with its two divisions folded into one:
        alpha = h / q and 1 / (1 + alpha) = q / (q + h), h = sin(w0) / 2. A few rounding steps
        from bandPass() (below 1e-15 relative). q is 2..10 and |h| <= 0.5, so q + h > 0. */
    [[gnu::always_inline]] inline Bands bandsFor(const VowelTuning& t, double q) noexcept
    {
        const Double4 h = t.sinW0 * 0.5;
        const Double4 scale = 1.0 / (q + h);
        const Double4 b0 = h * scale;
        const Double4 a1 = -2.0 * t.cosW0 * (q * scale);
        const Double4 a2 = (q - h) * scale;
        using Index = Mask4;
        return { __builtin_shuffle(b0, Index { 0, 0, 1, 1 }), __builtin_shuffle(a1, Index { 0, 0, 1, 1 }),
                 __builtin_shuffle(a2, Index { 0, 0, 1, 1 }), splat(b0[2]), splat(a1[2]), splat(a2[2]) };
    }

    [[gnu::always_inline]] inline Bands bandsFrom(const Coefficients (&k)[numFormants]) noexcept
    {
        return { Double4 { k[0].b0, k[0].b0, k[1].b0, k[1].b0 }, Double4 { k[0].a1, k[0].a1, k[1].a1, k[1].a1 },
                 Double4 { k[0].a2, k[0].a2, k[1].a2, k[1].a2 }, splat(k[2].b0), splat(k[2].a1), splat(k[2].a2) };
    }

    /** The histories: inputs (the same for every band), and the outputs of formants 1 and 2 and
        of formant 3. */
    struct Histories
    {
        Double2 x1, x2;
        Double4 y1, y2;
        Double2 y1Last, y2Last;
    };

    /** The histories past a sample with input and the bands' outputs o and last; their sum. */
    [[gnu::always_inline]] inline Double2 advance(Histories& h, Double2 input, Double4 o, Double2 last) noexcept
    {
        h.x2 = h.x1;
        h.x1 = flushDenormalPair(input);
        h.y2 = h.y1;
        h.y1 = flushDenormalV(o);
        h.y2Last = h.y1Last;
        h.y1Last = flushDenormalPair(last);
        return (Double2 { o[0], o[1] } + Double2 { o[2], o[3] }) + last;
    }

    /** One sample of the three bands (b1 = 0 and b2 = -b0 in every band-pass); their sum. */
    [[gnu::always_inline]] inline Double2 filter(Histories& h, const Bands& k, Double2 input) noexcept
    {
        const Double2 d = input - h.x2;
        const Double4 both { d[0], d[1], d[0], d[1] };
        // The newest output enters last: the feedback loop is one multiply-add and the flush long.
        const Double4 o = (k.b0 * both - k.a2 * h.y2) - k.a1 * h.y1;
        const Double2 last = (k.b0Last * d - k.a2Last * h.y2Last) - k.a1Last * h.y1Last;
        return advance(h, input, o, last);
    }

    /** filter() of bands given by their b0 alone (b, and bLast for formant 3) and c = -2 cos(w0):
        with s = 1 / (q + h), h = sin(w0) / 2, b0 = h s and q s = 1 - b0, so a2 = 1 - 2 b0 and
        a1 = c (1 - b0), and b0 d - a2 y2 - a1 y1 = b0 (d + y2 + t) - t, t = y2 + c y1 (a few
        rounding steps from filter()). */
    [[gnu::always_inline]] inline Double2 filterOf(Histories& h, Double4 b, Double2 bLast, Double4 c, Double2 cLast,
                                                   Double2 input) noexcept
    {
        const Double2 d = input - h.x2;
        const Double4 both { d[0], d[1], d[0], d[1] };
        const Double4 t = h.y2 + c * h.y1;
        const Double4 o = b * ((both + h.y2) + t) - t;
        const Double2 tLast = h.y2Last + cLast * h.y1Last;
        const Double2 last = bLast * ((d + h.y2Last) + tLast) - tLast;
        return advance(h, input, o, last);
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    // Every band hears the same input, so one input history serves all three.
    Histories h;
    h.x1 = loadPair(biquads[0].x1, biquads[0].x1 + 1, 0);
    h.x2 = loadPair(biquads[0].x2, biquads[0].x2 + 1, 0);
    h.y1 = Double4 { biquads[0].y1[0], biquads[0].y1[1], biquads[1].y1[0], biquads[1].y1[1] };
    h.y2 = Double4 { biquads[0].y2[0], biquads[0].y2[1], biquads[1].y2[0], biquads[1].y2[1] };
    h.y1Last = loadPair(biquads[2].y1, biquads[2].y1 + 1, 0);
    h.y2Last = loadPair(biquads[2].y2, biquads[2].y2 + 1, 0);

    if (n > 0 && isConstant(x, n) && isConstant(y, n) && isSettled(width, y[0], c))
    {
        // Held: the cached coefficients, recomputed only when the vowel or the width moved.
        const int v = vowelForX(x[0]);
        if (v != coefficientsVowel || width != coefficientsWidth)
        {
            coefficientsVowel = v;
            coefficientsWidth = width;
            const double w = clampValue(width, 0.0, 1.0);
            const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
            gain = 2.0 * w + 1.0;
            for (int f = 0; f < numFormants; ++f)
                coefficients[f] = bandPass(tunings[v - 1][f], q);
        }
        const Bands k = bandsFrom(coefficients);
        const Double2 g = splat(gain);
        for (int i = 0; i < n; ++i)
            storePair(tanhPair(g * filter(h, k, loadPair(inL, inR, i))), out[0], out[1], i);
    }
    else if (n > 0 && isConstant(x, n) && isConstant(y, n))
    {
        // Gliding towards a held Y (after a reset, or when Y jumped between blocks): a run's
        // widths in closed form, then each sample's b0 of the three bands (the rest follows from
        // it, see filterOf), several samples at a time and with one division for the three
        // bands: b0_f = h_f / p_f, 1 / p_f = (product of the other two) / (p0 p1 p2), p_f = q +
        // h_f (a few rounding steps more than bandsFor, below 1e-15 relative).
        constexpr int runLength = decltype(widthGlide)::length;
        const int v = vowelForX(x[0]);
        const Tuning(&t)[numFormants] = tunings[v - 1];
        const double h0 = t[0].sinW0 * 0.5, h1 = t[1].sinW0 * 0.5, h2 = t[2].sinW0 * 0.5;
        const double c0 = -2.0 * t[0].cosW0, c1 = -2.0 * t[1].cosW0, c2 = -2.0 * t[2].cosW0;
        const Double4 c4 { c0, c0, c1, c1 };
        const Double2 cLast = splat(c2);
        double w = 0.0;
        for (int start = 0; start < n; start += runLength)
        {
            const int m = std::min(runLength, n - start);
            alignas(32) double widths[runLength], gains[runLength];
            alignas(32) double b0[numFormants][runLength];
            // Whole vectors: the lanes past m are worked out and never read.
            const int lanes = (m + 3) & ~3;
            widthGlide.run(width, y[0], widths, m, lanes);
            for (int i = 0; i < lanes; i += 4)
            {
                // clampValue, curve(w, 2, 10, 1) (2 for NaN) and the floor of q of the per-sample path.
                Double4 v4;
                std::memcpy(&v4, widths + i, sizeof(v4));
                const Double4 w4 = v4 <= 0.0 ? splat4(0.0) : (v4 > 1.0 ? splat4(1.0) : v4);
                Double4 q = w4 == w4 ? 2.0 + 8.0 * w4 : splat4(2.0);
                q = q > 0.000001 ? q : splat4(0.000001);
                const Double4 g = 2.0 * w4 + 1.0;
                const Double4 p0 = q + h0, p1 = q + h1, p2 = q + h2;
                const Double4 r = 1.0 / ((p0 * p1) * p2);
                const auto put = [i](double* row, Double4 value) { std::memcpy(row + i, &value, sizeof(value)); };
                put(gains, g);
                put(b0[0], h0 * ((p1 * p2) * r)), put(b0[1], h1 * ((p0 * p2) * r)), put(b0[2], h2 * ((p0 * p1) * r));
            }
            for (int i = 0; i < m; ++i)
            {
                const Double4 b { b0[0][i], b0[0][i], b0[1][i], b0[1][i] };
                const Double2 sum = filterOf(h, b, splat(b0[2][i]), c4, cLast, loadPair(inL, inR, start + i));
                storePair(tanhPair(splat(gains[i]) * sum), out[0], out[1], start + i);
            }
            w = clampValue(widths[m - 1], 0.0, 1.0);
        }
        coefficientsVowel = v;
        coefficientsWidth = width;
        gain = 2.0 * w + 1.0;
        const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
        for (int f = 0; f < numFormants; ++f)
            coefficients[f] = bandPass(t[f], q);
    }
    else if (n > 0)
    {
        // Moving: the coefficients of all three bands each sample, as bandPass() works them out.
        double vowelOf = x[0];
        int v = vowelForX(vowelOf);
        VowelTuning t = tuningOf(tunings[v - 1]);
        double w = 0.0;
        for (int i = 0; i < n; ++i)
        {
            width = smooth(width, y[i], c);
            if (x[i] != vowelOf)
            {
                vowelOf = x[i];
                v = vowelForX(vowelOf);
                t = tuningOf(tunings[v - 1]);
            }
            w = clampValue(width, 0.0, 1.0);
            const Bands k = bandsFor(t, std::max(0.000001, curve(w, 2.0, 10.0, 1.0)));
            storePair(tanhPair(splat(2.0 * w + 1.0) * filter(h, k, loadPair(inL, inR, i))), out[0], out[1], i);
        }
        // The cache now holds the last sample's coefficients.
        coefficientsVowel = v;
        coefficientsWidth = width;
        gain = 2.0 * w + 1.0;
        const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
        for (int f = 0; f < numFormants; ++f)
            coefficients[f] = bandPass(tunings[v - 1][f], q);
    }

    for (int f = 0; f < numFormants; ++f)
    {
        storePair(h.x1, biquads[f].x1, biquads[f].x1 + 1, 0);
        storePair(h.x2, biquads[f].x2, biquads[f].x2 + 1, 0);
    }
    storePair(Double2 { h.y1[0], h.y1[1] }, biquads[0].y1, biquads[0].y1 + 1, 0);
    storePair(Double2 { h.y1[2], h.y1[3] }, biquads[1].y1, biquads[1].y1 + 1, 0);
    storePair(Double2 { h.y2[0], h.y2[1] }, biquads[0].y2, biquads[0].y2 + 1, 0);
    storePair(Double2 { h.y2[2], h.y2[3] }, biquads[1].y2, biquads[1].y2 + 1, 0);
    storePair(h.y1Last, biquads[2].y1, biquads[2].y1 + 1, 0);
    storePair(h.y2Last, biquads[2].y2, biquads[2].y2 + 1, 0);
}

} // namespace Quorvane::Vowel
