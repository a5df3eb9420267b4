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

constexpr Double2 splat(double v) noexcept { return Double2 { v, v }; }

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
} // namespace detail

/** tanh of both lanes; relative error below 1e-14 against the C library, NaN passes. */
inline Double2 tanhPair(Double2 x) noexcept
{
    using namespace detail;
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    const Double2 clamped = minPair(a, splat(tanhLimit)); // NaN and infinity take the last row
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

namespace detail
{
    /** x = k pi/2 + r with |r| <= pi/4, and the Taylor series of sin r and cos r there. */
    struct QuarterTurns
    {
        Mask2 k;       // low bits hold k
        Double2 sine;   // sin r
        Double2 cosine; // cos r
    };

    /** For 0 <= a < 2^20. pi/2 is carried in three parts (119 bits) and k times each of the
        first two (33 bits) is exact, so r keeps its precision next to the multiples of pi/2. */
    inline QuarterTurns reduce(Double2 a) noexcept
    {
        const Double2 shifted = a * splat(0x1.45f306dc9c883p-1) + splat(0x1.8p52);
        const Double2 k = shifted - splat(0x1.8p52);
        const Double2 r = ((a - k * splat(0x1.921fb54400000p+0)) - k * splat(0x1.0b4611a600000p-34))
                          - k * splat(0x1.3198a2e037073p-69);

        // sin to r^15 and cos to r^16 are exact to rounding for |r| <= pi/4.
        const Double2 z = r * r;
        const Double2 z2 = z * z;
        const Double2 z4 = z2 * z2;
        static constexpr Double2 s[7] = { splat(-1.0 / 6.0),       splat(1.0 / 120.0),       splat(-1.0 / 5040.0),
                                          splat(1.0 / 362880.0),    splat(-1.0 / 39916800.0), splat(1.0 / 6227020800.0),
                                          splat(-1.0 / 1307674368000.0) };
        static constexpr Double2 c[7] = { splat(1.0 / 24.0),       splat(-1.0 / 720.0),       splat(1.0 / 40320.0),
                                          splat(-1.0 / 3628800.0), splat(1.0 / 479001600.0),  splat(-1.0 / 87178291200.0),
                                          splat(1.0 / 20922789888000.0) };
        const Double2 sine = r + r * z * (((s[0] + s[1] * z) + (s[2] + s[3] * z) * z2) + ((s[4] + s[5] * z) + s[6] * z2) * z4);
        const Double2 cosine = (splat(1.0) - z * 0.5)
                               + z2 * (((c[0] + c[1] * z) + (c[2] + c[3] * z) * z2) + ((c[4] + c[5] * z) + c[6] * z2) * z4);
        return { bitsOf(shifted), sine, cosine };
    }

    /** sin of k pi/2 + r: sin r, cos r, -sin r, -cos r by k mod 4. */
    inline Double2 sineOf(const QuarterTurns& q) noexcept
    {
        const Mask2 useCosine = -(q.k & 1);
        const Mask2 negate = (q.k << 62) & bitsOf(splat(-0.0));
        return fromBits(bitsOf(select(useCosine, q.cosine, q.sine)) ^ negate);
    }

    inline bool reducible(Double2 a) noexcept { return a[0] < 0x1p20 && a[1] < 0x1p20; }
} // namespace detail

/** sin of both lanes; relative error below 1e-15 against the C library, including next to
    its zeros. Beyond 2^20 and for infinity or NaN the library takes over. */
inline Double2 sinPair(Double2 x) noexcept
{
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    if (! detail::reducible(a))
        return Double2 { std::sin(x[0]), std::sin(x[1]) };
    return fromBits(bitsOf(detail::sineOf(detail::reduce(a))) ^ signBits);
}

/** { sin x, cos x } from one reduction; same accuracy as sinPair. */
inline Double2 sinCos(double x) noexcept
{
    const double a = std::abs(x);
    if (! (a < 0x1p20))
        return Double2 { std::sin(x), std::cos(x) };
    auto q = detail::reduce(splat(a));
    q.k += Mask2 { 0, 1 }; // cos a = sin (a + pi/2)
    const Double2 s = detail::sineOf(q);
    return Double2 { x < 0.0 ? -s[0] : s[0], s[1] };
}

/** tan x from one reduction and a division; relative error below 1e-15 against the library. */
inline double tanScalar(double x) noexcept
{
    const double a = std::abs(x);
    if (! (a < 0x1p20))
        return std::tan(x);
    const auto q = detail::reduce(splat(a));
    const double t = (q.k[0] & 1) != 0 ? -q.cosine[0] / q.sine[0] : q.sine[0] / q.cosine[0];
    return x < 0.0 ? -t : t;
}

} // namespace Quorvane
