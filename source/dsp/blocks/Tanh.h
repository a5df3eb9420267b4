#pragma once

// The kernels' tanh approximations, all in one place. Which to use where (errors measured against
// the C library's tanh over sweeps that cross every table row, both signs and the saturated
// range; the tests hold each to its bound):
//
//   tanhV<V>           any lanes, no table: shapers outside a feedback loop, runs of values
//                      (tanhRun). Relative error below 1e-15 (measured 6.7e-16).
//   tanhPair           two lanes, table of Taylor rows: inside a filter's feedback loop where
//                      the result must be as good as the library's. Relative error below 1e-14
//                      (measured 1.6e-15). tanhScaledPair takes 32 x, folding the scale
//                      into the loop's last multiply-add.
//   tanhLoopScaledPair two lanes, coarser cubic rows: a feedback loop whose critical path is
//                      its tanh and which needs far less than 1e-14. Absolute error below
//                      5e-11 (measured 3.9e-11); takes 128 x.
//   tanhFeedback       one value, cubic per 1/128 octave found from the bits: a one-sample
//                      feedback loop (the delays' saturation), shortest latency. Absolute error
//                      below 7e-11 (measured 6.2e-11); tanhFeedbackMagnitude leaves the sign
//                      to the caller.
//
// All are forced inline: a function built per CPU (HotLoop.h) only runs its own instruction set
// in the code inlined into it.

#include "dsp/blocks/SimdMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

namespace detail
{
    // tanh around the points j/32, j = 0..640: eight Taylor coefficients per row in the
    // variable u = 32 a - j, |u| <= 1/2. From 20 on tanh rounds to 1.
    constexpr int tanhRowsPerUnit = 32;
    constexpr int tanhLimit = 20;
    constexpr int tanhNumRows = tanhLimit * tanhRowsPerUnit + 1;
    constexpr int tanhNumCoefficients = 8;

    struct TanhTable
    {
        alignas(64) double rows[tanhNumRows][tanhNumCoefficients];
    };

    extern const TanhTable tanhTable;

    /** The first N Taylor coefficients of tanh around a point a, given p = e^(2a), for the
        tables built at compile time: tanh' = 1 - tanh^2 gives (n + 1) c[n + 1] =
        -sum c[k] c[n - k] for n >= 1. */
    template <size_t N>
    constexpr void tanhTaylor(long double p, long double (&c)[N])
    {
        c[0] = (p - 1) / (p + 1);
        c[1] = 4 * p / ((p + 1) * (p + 1)); // 1 - tanh^2 a, without the cancellation
        for (size_t n = 1; n + 1 < N; ++n)
        {
            long double sum = 0;
            for (size_t k = 0; k <= n; ++k)
                sum += c[k] * c[n - k];
            c[n + 1] = -sum / (long double) (n + 1);
        }
    }
} // namespace detail

/** tanh(t / 32) of both lanes, same accuracy as tanhPair. A recursion that feeds a tanh can fold
    the factor 32 (exact: a power of two) into its last multiply-add, which keeps a multiply off
    its critical path. */
[[gnu::always_inline]] inline Double2 tanhScaledPair(Double2 t) noexcept
{
    using namespace detail;
    const Mask2 signBits = bitsOf(t) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(t) ^ signBits);
    const Double2 clamped = minPair(a, splat(tanhLimit * tanhRowsPerUnit)); // NaN and infinity take the last row

    // Adding 1.5 * 2^52 rounds to the nearest integer and leaves it in the low mantissa bits.
    const Double2 shifted = clamped + splat(0x1.8p52);
    const Double2 j = shifted - splat(0x1.8p52);
    const Double2 u = clamped - j; // exact
    const Mask2 index = bitsOf(shifted);
    const double* r0 = tanhTable.rows[(uint32_t) index[0]];
    const double* r1 = tanhTable.rows[(uint32_t) index[1]];

    // Estrin's scheme keeps the dependency chain short: this sits inside feedback loops.
    const Double2 u2 = u * u;
    const Double2 u4 = u2 * u2;
    const Double2 p01 = loadPair(r0, r1, 0) + loadPair(r0, r1, 1) * u;
    const Double2 p23 = loadPair(r0, r1, 2) + loadPair(r0, r1, 3) * u;
    const Double2 p45 = loadPair(r0, r1, 4) + loadPair(r0, r1, 5) * u;
    const Double2 p67 = loadPair(r0, r1, 6) + loadPair(r0, r1, 7) * u;
    const Double2 r = (p01 + p23 * u2) + (p45 + p67 * u2) * u4;

    const Mask2 nan = t != t;
    return fromBits((bitsOf(r) ^ signBits) | (nan & bitsOf(t)));
}

namespace detail
{
    // A coarser tanh for feedback loops: a cubic around each point j/128, j = 0..1664, in the
    // variable u = 128 a - j, |u| <= 1/2. Past 13, tanh is within 5e-12 of 1.
    constexpr int tanhLoopRowsPerUnit = 128;
    constexpr int tanhLoopLimit = 13;
    constexpr int tanhLoopNumRows = tanhLoopLimit * tanhLoopRowsPerUnit + 1;

    struct TanhLoopTable
    {
        alignas(64) double rows[tanhLoopNumRows][4];
    };

    extern const TanhLoopTable tanhLoopTable;
} // namespace detail

/** tanh(t / 128) of both lanes; absolute error below 5e-11, NaN passes. Against tanhScaledPair
    it loads half as much and has one multiply-add fewer after the loads, which shortens a feedback
    loop whose tanh is its critical path; for loops that need far less than 1e-14. */
[[gnu::always_inline]] inline Double2 tanhLoopScaledPair(Double2 t) noexcept
{
    using namespace detail;
    const Mask2 signBits = bitsOf(t) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(t) ^ signBits);
    // Infinity takes the last row; NaN stays (the minimum keeps its second operand's NaN), reads
    // row 0 and comes out through u.
    const Double2 clamped = minPair(splat(tanhLoopLimit * tanhLoopRowsPerUnit), a);
    const Double2 shifted = clamped + splat(0x1.8p52);
    const Double2 j = shifted - splat(0x1.8p52);
    const Double2 u = clamped - j; // exact
    const Mask2 index = bitsOf(shifted);
    const double* r0 = tanhLoopTable.rows[(uint32_t) index[0]];
    const double* r1 = tanhLoopTable.rows[(uint32_t) index[1]];
    const Double2 p01 = loadPair(r0, r1, 0) + loadPair(r0, r1, 1) * u;
    const Double2 p23 = loadPair(r0, r1, 2) + loadPair(r0, r1, 3) * u;
    const Double2 r = p01 + p23 * (u * u);
    return fromBits(bitsOf(r) ^ signBits);
}

/** tanh of both lanes; relative error below 1e-14 against the C library, NaN passes. */
[[gnu::always_inline]] inline Double2 tanhPair(Double2 x) noexcept
{
    return tanhScaledPair(x * (double) detail::tanhRowsPerUnit);
}

/** tanh of every lane as expm1(2|x|) / (expm1(2|x|) + 2): no table, so it runs four lanes at
    once, for shapers outside feedback loops. Relative error below 1e-15 against the library,
    NaN passes. */
template <class V>
[[gnu::always_inline]] inline V tanhV(V x) noexcept
{
    const MaskOf<V> signBits = bitsOfV(x) & bitsOfV(-V {});
    const V a = fromBitsV<V>(bitsOfV(x) ^ signBits);
    const auto h = detail::reduceExp(2.0 * minV<V>(a, V {} + 20.0)); // tanh rounds to 1 from 19.1
    const V e = h.scale * h.expm1OfR + (h.scale - 1.0); // expm1: exact where k = 0
    const V t = e / (e + 2.0);
    const MaskOf<V> nan = x != x;
    return fromBitsV<V>((bitsOfV(t) ^ signBits) | (nan & bitsOfV(x)));
}

/** tanh of n values (the arrays may end anywhere), four at a time by tanhV; out may be in. */
[[gnu::always_inline]] inline void tanhRun(const double* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        storeV(tanhV(loadV<Double4>(in + i)), out + i);
    if (i < n)
    {
        double tail[4] {};
        std::memcpy(tail, in + i, (size_t) (n - i) * sizeof(double));
        storeV(tanhV(loadV<Double4>(tail)), tail);
        std::memcpy(out + i, tail, (size_t) (n - i) * sizeof(double));
    }
}

/** tanh in place over n values. */
[[gnu::always_inline]] inline void tanhRun(double* v, int n) noexcept { tanhRun(v, v, n); }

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
[[gnu::always_inline]] inline double tanhFeedbackMagnitude(double x) noexcept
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
[[gnu::always_inline]] inline double tanhFeedback(double x) noexcept { return std::copysign(tanhFeedbackMagnitude(x), x); }

} // namespace Quorvane

#pragma GCC diagnostic pop
