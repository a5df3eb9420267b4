#pragma once

// Two doubles per register, and the elementary functions the kernels call per sample in that
// form. A kernel runs its left and right channels (or two consecutive samples) in the two
// lanes. The functions here stay within 1e-14 relative of the C library's: fast enough to sit
// inside a filter's feedback loop, accurate enough that nothing audible or measurable moves.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace Quorvane
{

using Double2 = double __attribute__((vector_size(16)));
using Mask2 = decltype(Double2 {} < Double2 {}); // all ones per lane where a comparison holds

inline Double2 splat(double v) noexcept { return Double2 { v, v }; }

inline Double2 loadPair(const double* a, const double* b, int i) noexcept { return Double2 { a[i], b[i] }; }

inline void storePair(Double2 v, double* a, double* b, int i) noexcept
{
    a[i] = v[0];
    b[i] = v[1];
}

inline Mask2 bitsOf(Double2 v) noexcept { return (Mask2) v; }
inline Double2 fromBits(Mask2 m) noexcept { return (Double2) m; }

inline Double2 select(Mask2 m, Double2 ifTrue, Double2 ifFalse) noexcept
{
    return fromBits((m & bitsOf(ifTrue)) | (~m & bitsOf(ifFalse)));
}

/** Lane-wise minimum; where a lane of a is NaN the result is b's lane. */
inline Double2 minPair(Double2 a, Double2 b) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_min_pd((__m128d) a, (__m128d) b);
#else
    return a < b ? a : b;
#endif
}

inline Double2 absPair(Double2 v) noexcept
{
    return fromBits(bitsOf(v) & ~bitsOf(splat(-0.0)));
}

/** flushDenormal on both lanes: 0 when the exponent field is 0 or 1, NaN kept. */
inline Double2 flushDenormalPair(Double2 v) noexcept
{
    return fromBits(bitsOf(v) & ~(absPair(v) < splat(0x1p-1021)));
}

/** sign() on both lanes: -1, 0 or 1 (0 for NaN). */
inline Double2 signPair(Double2 v) noexcept
{
    return fromBits((bitsOf(splat(1.0)) & (v > splat(0.0))) | (bitsOf(splat(-1.0)) & (v < splat(0.0))));
}

/** floor() of both lanes, exactly; without SSE4.1 the library call would cost more than the rest
    of a sample. */
inline Double2 floorPair(Double2 v) noexcept
{
    // Adding and taking away 1.5 * 2^52 rounds to an integer while |v| < 2^51.
    if (! (absPair(v)[0] < 0x1p51 && absPair(v)[1] < 0x1p51))
        return Double2 { std::floor(v[0]), std::floor(v[1]) };
    const Double2 rounded = (v + splat(0x1.8p52)) - splat(0x1.8p52);
    return rounded - fromBits(bitsOf(splat(1.0)) & (rounded > v));
}

/** ceil() of both lanes, exactly. */
inline Double2 ceilPair(Double2 v) noexcept
{
    return -floorPair(-v);
}

//==============================================================================
namespace detail
{
    // tanh around the points j/32, j = 0..608: eight Taylor coefficients per row in the
    // variable u = 32 a - j, |u| <= 1/2. Past 19 tanh is 1 to within 6e-17.
    constexpr int tanhRowsPerUnit = 32;
    constexpr int tanhNumRows = 19 * tanhRowsPerUnit + 1;
    constexpr int tanhNumCoefficients = 8;

    struct TanhTable
    {
        alignas(64) double rows[tanhNumRows][tanhNumCoefficients];
    };

    extern const TanhTable tanhTable;
} // namespace detail

/** tanh of both lanes; relative error below 1e-14 against the C library, NaN passes. */
inline Double2 tanhPair(Double2 x) noexcept
{
    using namespace detail;
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    const Double2 clamped = minPair(a, splat(19.0)); // NaN and infinity take the last row
    const Double2 t = clamped * (double) tanhRowsPerUnit;

    // Adding 1.5 * 2^52 rounds to the nearest integer and leaves it in the low mantissa bits.
    const Double2 shifted = t + splat(0x1.8p52);
    const Double2 j = shifted - splat(0x1.8p52);
    const Double2 u = t - j; // exact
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

    const Mask2 nan = x != x;
    return fromBits((bitsOf(r) ^ signBits) | (nan & bitsOf(x)));
}

inline double tanhScalar(double x) noexcept { return tanhPair(splat(x))[0]; }

} // namespace Quorvane
