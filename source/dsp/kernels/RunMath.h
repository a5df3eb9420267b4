#pragma once

// Runs: a delay kernel whose feedback reaches back further than a run of samples works out the
// run in stages (controls, delay reads, the saturation, the recursion, the writes), each a
// short loop over arrays that the compiler keeps in vector registers. Everything here is forced
// inline: only code inlined into a kernel's process() gets its per-CPU clone (see HotLoop.h).

// Double4 passed by value: the note that its ABI changed with AVX is about calls between
// separately built objects, and these never are called that way.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/KernelRuntime.h"
#include "dsp/StereoPair.h"

#include <cstdint>
#include <cstring>

#define QUORVANE_RUN_INLINE [[gnu::always_inline]] inline

namespace Quorvane::Runs
{

/** Samples per run: short enough for the stage arrays to stay in L1, long enough to amortise
    each stage's setup. The feedback paths of the run kernels reach back further. */
constexpr int runLength = 32;

using Double4 = double __attribute__((vector_size(32)));
using Int4 = long long __attribute__((vector_size(32)));

QUORVANE_RUN_INLINE Double4 splat4(double v) noexcept { return Double4 { v, v, v, v }; }

QUORVANE_RUN_INLINE Double4 load4(const double* p) noexcept
{
    Double4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

QUORVANE_RUN_INLINE void store4(double* p, Double4 v) noexcept { std::memcpy(p, &v, sizeof(v)); }

QUORVANE_RUN_INLINE Double4 abs4(Double4 v) noexcept { return (Double4) ((Int4) v & ~(Int4) splat4(-0.0)); }

/** tanh of four values from e^(2|x|) = 2^k e^r: the series of e^r to r^13 for |r| <= ln 2 / 2,
    then (e - 1) / (e + 1). Within 4e-16 of the library's tanh (absolute; relative accuracy is
    lost only below 1e-16, where the result is 0). NaN passes. */
QUORVANE_RUN_INLINE Double4 tanh4(Double4 x) noexcept
{
    const Int4 signBits = (Int4) x & (Int4) splat4(-0.0);
    const Double4 magnitude = (Double4) ((Int4) x ^ signBits);
    // tanh rounds to 1 from 19.1 on; NaN takes the limit here and is put back at the end.
    const Double4 a = magnitude < splat4(20.0) ? magnitude : splat4(20.0);

    const Double4 twoA = a + a;
    const Double4 shifted = twoA * splat4(1.4426950408889634) + splat4(0x1.8p52);
    const Double4 k = shifted - splat4(0x1.8p52);
    // ln 2 in two parts; k ln2Hi is exact for k < 2^11.
    const Double4 r = (twoA - k * splat4(6.93147180369123816490e-01)) - k * splat4(1.90821492927058770002e-10);

    const Double4 r2 = r * r;
    const Double4 r4 = r2 * r2;
    const Double4 r8 = r4 * r4;
    const Double4 p01 = splat4(1.0) + r;
    const Double4 p23 = splat4(1.0 / 2) + r * splat4(1.0 / 6);
    const Double4 p45 = splat4(1.0 / 24) + r * splat4(1.0 / 120);
    const Double4 p67 = splat4(1.0 / 720) + r * splat4(1.0 / 5040);
    const Double4 p89 = splat4(1.0 / 40320) + r * splat4(1.0 / 362880);
    const Double4 p1011 = splat4(1.0 / 3628800) + r * splat4(1.0 / 39916800);
    const Double4 p1213 = splat4(1.0 / 479001600) + r * splat4(1.0 / 6227020800.0);
    const Double4 p03 = p01 + p23 * r2;
    const Double4 p47 = p45 + p67 * r2;
    const Double4 p811 = p89 + p1011 * r2;
    const Double4 p813 = p811 + p1213 * r4;
    const Double4 series = (p03 + p47 * r4) + p813 * r8;

    // 2^k into the exponent: k sits in the low bits of shifted.
    const Double4 e = (Double4) ((Int4) series + ((Int4) shifted << 52));
    const Double4 t = (e - splat4(1.0)) / (e + splat4(1.0));

    const Double4 signed_ = (Double4) ((Int4) t ^ signBits);
    return x != x ? x : signed_;
}

/** tanh of n values (the arrays may end anywhere); out may be in. */
QUORVANE_RUN_INLINE void tanhRun(const double* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store4(out + i, tanh4(load4(in + i)));
    if (i < n)
    {
        double tail[4] {};
        std::memcpy(tail, in + i, (size_t) (n - i) * sizeof(double));
        store4(tail, tanh4(load4(tail)));
        std::memcpy(out + i, tail, (size_t) (n - i) * sizeof(double));
    }
}

/** tanh in place over n values. */
QUORVANE_RUN_INLINE void tanhRun(double* v, int n) noexcept { tanhRun(v, v, n); }

/** The cubic read as a weighted sum of the four samples it spans: weights of fraction a for
    w, x, y, z (the same polynomial as DelayHead::readCubic, regrouped). */
QUORVANE_RUN_INLINE Double4 cubicWeights(double a) noexcept
{
    const Double4 v = splat4(a);
    const Double4 c3 { -1.0, 1.0, -1.0, 1.0 };
    const Double4 c2 { 2.0, -2.0, 1.0, -1.0 };
    const Double4 c1 { -1.0, 0.0, 1.0, 0.0 };
    const Double4 c0 { 0.0, 1.0, 0.0, 0.0 };
    return ((c3 * v + c2) * v + c1) * v + c0;
}

/** Cubic reads of two lines that move together, for the next m samples, with the delay d[k] at
    sample k: what readCubic returns at each (to rounding), when every d[k] >= m + 3 (so no read
    touches the run's own writes) and the lines are written and advanced once per sample
    meanwhile. Each read loads its four samples of a line at once and sums them weighted. */
/** Where each read of a run falls, sample k reading d[k] back (clamped to [shortest, the line's
    longest]) from the head's reader: the integer tap and its fraction, the same arithmetic as
    the line's own reads, in a loop the compiler vectorises. */
QUORVANE_RUN_INLINE void runTaps(const DelayHead& head, const double* d, double shortest, int32_t* index,
                                 double* fraction, int m) noexcept
{
    const double base = (double) (head.size + head.reader);
    const double longest = (double) head.maxDelay;
    for (int k = 0; k < m; ++k)
    {
        const double lowered = d[k] <= shortest ? shortest : d[k];
        const double c = lowered > longest ? longest : lowered;
        const double r = (base + (double) k) - c;
        const auto i = (int32_t) r;
        index[k] = i;
        fraction[k] = r - (double) i;
    }
}

QUORVANE_RUN_INLINE void readCubicRun(const DelayHead& left, const DelayHead& right, const double* d, double* outLeft,
                                      double* outRight, int m) noexcept
{
    // The clamp of every read but a fresh line's first (which d >= m + 3 never reaches).
    int32_t index[runLength];
    double fraction[runLength];
    runTaps(left, d, 2.0, index, fraction, m);

    for (int k = 0; k < m; ++k)
    {
        const int64_t i = index[k] & left.wrapMask;
        if (i + 4 > left.size)
        {
            const Double2 v = readCubic(left, right, d[k], k);
            outLeft[k] = v[0];
            outRight[k] = v[1];
            continue;
        }
        const Double4 weights = cubicWeights(fraction[k]);
        const Double4 l = load4(left.memory + i) * weights;
        const Double4 r = load4(right.memory + i) * weights;
        // Pairwise sums of both: { l0 + l1, r0 + r1, l2 + l3, r2 + r3 }.
        const Double4 h = __builtin_shufflevector(l, r, 0, 4, 2, 6) + __builtin_shufflevector(l, r, 1, 5, 3, 7);
        outLeft[k] = h[0] + h[2];
        outRight[k] = h[1] + h[3];
    }
}

/** readCubicRun for one delay d held over the run: the same fraction for every read, so a run
    that does not cross the end of the line is read as plain arrays. */
QUORVANE_RUN_INLINE void readCubicRun(const DelayHead& left, const DelayHead& right, double d, double* outLeft,
                                      double* outRight, int m) noexcept
{
    const DelayHead::Tap t = left.cubicTapAhead(d, 1); // the clamp of every read after the first
    const int64_t first = (t.index - 1) & left.wrapMask; // sample 0 reads one index earlier
    if (first + m + 3 > left.size)
    {
        for (int k = 0; k < m; ++k)
        {
            const Double2 v = readCubic(left, right, d, k);
            outLeft[k] = v[0];
            outRight[k] = v[1];
        }
        return;
    }

    const double a = t.fraction;
    const double* lines[2] = { left.memory + first, right.memory + first };
    double* outs[2] = { outLeft, outRight };
    for (int c = 0; c < 2; ++c)
    {
        const double* p = lines[c];
        double* out = outs[c];
        for (int k = 0; k < m; ++k)
        {
            const double w = p[k], x = p[k + 1], y = p[k + 2], z = p[k + 3];
            const double f0 = z - y - w + x;
            const double f1 = w - x - f0;
            const double f2 = y - w;
            out[k] = ((f0 * a + f1) * a + f2) * a + x;
        }
    }
}

/** Linear reads of two lines that move together, for the next m samples, at delay d[k] for
    sample k, after the run's m values have already been written (writeRun): the values each
    per-sample readLinear before its sample's write would return. Needs a line that had been
    written before the run, and taps (once clamped to the line's longest delay) no longer than
    its size less m + 2: a longer one would read what the run has just written over. */
QUORVANE_RUN_INLINE void readLinearRunAfterWrites(const DelayHead& before, const DelayHead& rightBefore, const double* d,
                                                  double* outLeft, double* outRight, int m) noexcept
{
    int32_t index[runLength];
    double fraction[runLength];
    runTaps(before, d, 1.0, index, fraction, m);

    for (int k = 0; k < m; ++k)
    {
        const int64_t i = index[k];
        const Double2 x { before.at(i), rightBefore.at(i) };
        const Double2 y { before.at(i + 1), rightBefore.at(i + 1) };
        const Double2 v = x + splat(fraction[k]) * (y - x);
        outLeft[k] = v[0];
        outRight[k] = v[1];
    }
}

/** Writes a run of values into two lines that move together and advances both m samples. */
QUORVANE_RUN_INLINE void writeRun(Delay& left, Delay& right, const double* valuesLeft, const double* valuesRight,
                                  int m) noexcept
{
    left.writeRun(valuesLeft, m);
    right.writeRun(valuesRight, m);
}

/** A one-pole smoother (smooth() in KernelRuntime.h) whose target is held over a run, in closed
    form: y_k = x + (y - x) a^k with a = 1 - c. The values of a run then come four at a time
    instead of one after another, and a glide after a reset costs little more than resting.
    The powers are worked out in extended precision, so the values differ from the step-by-step
    ones by rounding. Near its target a step-by-step smoother stops on the first value that one
    more step leaves where it is (isSettled()); the closed form stops there too, so that a glide
    ends where the step-by-step one does, to rounding, and the kernel rests after it as before. */
template <int maxLength>
struct HeldGlide
{
    static constexpr int length = maxLength;

    double c = -1.0;
    double power[(size_t) maxLength] {}; // a^(k + 1)

    HeldGlide() = default;
    explicit HeldGlide(double coefficient) noexcept { prepare(coefficient); }

    /** The powers for a smoothing coefficient; a glide kept from block to block redoes them only
        when the coefficient changes. */
    void prepare(double coefficient) noexcept
    {
        if (coefficient == c)
            return;
        c = coefficient;
        const long double a = 1.0L - (long double) coefficient;
        long double p = a;
        for (int k = 0; k < maxLength; ++k, p *= a)
            power[k] = (double) p;
    }

    /** Whether a glide from y to x passes values that smooth() would flush: only one to or from
        (next to) 0 does. */
    static bool needsFlush(double y, double x) noexcept
    {
        constexpr double smallest = 0x1p-1021;
        return ! ((y >= smallest && x >= smallest) || (y <= -smallest && x <= -smallest));
    }

    /** Values k + 1 to k + 4 of a glide to x that started at x + from and needs no flush (x and
        from in every lane), in registers: run() without its array, and without holding where
        smooth() would stop, which is within rounding of the same values. */
    QUORVANE_RUN_INLINE Double4 four(Double4 x, Double4 from, int k) const noexcept { return x + from * load4(power + k); }

    /** The next m values of y gliding towards x into out (flushed as smooth() flushes); y
        becomes the last of them. Up to count values (at most maxLength) are written, those past
        m going on as if the run did, for the lanes that pad a run to whole vectors. */
    QUORVANE_RUN_INLINE void run(double& y, double x, double* out, int m, int count = 0) const noexcept
    {
        if (count < m)
            count = m;
        if (count <= 0)
            return;
        if (isSettled(y, x, c))
        {
            for (int k = 0; k < count; ++k)
                out[k] = y;
            return;
        }
        const double from = y - x;
        if (! needsFlush(y, x))
            for (int k = 0; k < count; ++k)
                out[k] = x + from * power[k];
        else
            for (int k = 0; k < count; ++k)
                out[k] = flushed(x + from * power[k]);
        const int last = (m > 0 ? m : count) - 1;
        if (isSettled(out[last], x, c))
        {
            // The run reaches the values a step leaves in place: hold the first of them.
            int first = last;
            while (first > 0 && isSettled(out[first - 1], x, c))
                --first;
            for (int k = first + 1; k < count; ++k)
                out[k] = out[first];
        }
        if (m > 0)
            y = out[m - 1];
    }
};

namespace detail
{
    // tanh as a cubic in |x| on segments of 1/128 octave from 2^-8 to 16: the segment is the
    // exponent and top seven mantissa bits, so finding it takes no arithmetic. Row 0 holds
    // x - x^3/3 for |x| below 2^-8, the row after the last segment 1, the one after that NaN.
    constexpr int feedbackTanhSegmentsPerOctave = 128;
    constexpr int feedbackTanhLowestOctave = -8;
    constexpr int feedbackTanhOctaves = 12;
    constexpr int feedbackTanhSegments = feedbackTanhSegmentsPerOctave * feedbackTanhOctaves;

    struct FeedbackTanhTable
    {
        alignas(64) double rows[feedbackTanhSegments + 3][4];
    };

    extern const FeedbackTanhTable feedbackTanhTable;
} // namespace detail

/** |tanh x| for a one-sample feedback loop, where its latency is the loop's: one table row and
    two multiply-adds after |x|. Within 7e-11 of the library's tanh (absolute); NaN passes. The
    caller puts the sign back where it costs no latency (into a multiplier worked out early). */
QUORVANE_RUN_INLINE double tanhFeedbackMagnitude(double x) noexcept
{
    using namespace detail;
    constexpr uint64_t signMask = 0x8000000000000000ull;
    constexpr uint64_t infinityBits = 0x7FF0000000000000ull;
    constexpr uint64_t rowBytes = sizeof(FeedbackTanhTable::rows[0]);
    static_assert(rowBytes == 32, "a row's offset is the segment number shifted by 5");
    constexpr uint64_t firstOffset = (uint64_t) (1023 + feedbackTanhLowestOctave) << 12;
    constexpr uint64_t lastOffset = firstOffset + (feedbackTanhSegments - 1) * rowBytes;

    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // 32 times the exponent and top seven mantissa bits: the row's byte offset, with the sign
    // shifted out of the mask. One shift and one mask before the load.
    const uint64_t offset = (bits >> 40) & 0x7FFFE0u;
    const double* c;
    if (__builtin_expect(offset - firstOffset <= lastOffset - firstOffset, 1))
        // The table's address less firstOffset is a constant: one add (or none) before the load.
        c = reinterpret_cast<const double*>(reinterpret_cast<uintptr_t>(feedbackTanhTable.rows[1]) - firstOffset
                                            + offset);
    else if (offset < firstOffset)
        c = feedbackTanhTable.rows[0];
    else
        c = feedbackTanhTable.rows[(bits & ~signMask) > infinityBits ? feedbackTanhSegments + 2
                                                                       : feedbackTanhSegments + 1];

    const double a = std::min(std::abs(x), 16.0); // infinity must not meet the last row's zeros
    return (c[0] + c[1] * a) + (a * a) * (c[2] + c[3] * a);
}

/** tanh x from tanhFeedbackMagnitude. */
QUORVANE_RUN_INLINE double tanhFeedback(double x) noexcept { return std::copysign(tanhFeedbackMagnitude(x), x); }

} // namespace Quorvane::Runs
