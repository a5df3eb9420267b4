#pragma once

// Two doubles per register, and the elementary functions the kernels call per sample in that
// form. A kernel runs its left and right channels (or two consecutive samples) in the two
// lanes. The functions here stay within 1e-14 relative of the C library's: fast enough to sit
// inside a filter's feedback loop, accurate enough that nothing audible or measurable moves.
// All are forced inline: a function built per CPU (HotLoop.h) only runs its own instruction set
// in the code inlined into it.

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

[[gnu::always_inline]] inline Double2 loadPair(const double* a, const double* b, int i) noexcept { return Double2 { a[i], b[i] }; }

[[gnu::always_inline]] inline void storePair(Double2 v, double* a, double* b, int i) noexcept
{
    a[i] = v[0];
    b[i] = v[1];
}

[[gnu::always_inline]] inline Mask2 bitsOf(Double2 v) noexcept { return (Mask2) v; }
[[gnu::always_inline]] inline Double2 fromBits(Mask2 m) noexcept { return (Double2) m; }

[[gnu::always_inline]] inline Double2 select(Mask2 m, Double2 ifTrue, Double2 ifFalse) noexcept
{
    return fromBits((m & bitsOf(ifTrue)) | (~m & bitsOf(ifFalse)));
}

/** Lane-wise minimum; where a lane of a is NaN the result is b's lane. */
[[gnu::always_inline]] inline Double2 minPair(Double2 a, Double2 b) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_min_pd((__m128d) a, (__m128d) b);
#else
    return a < b ? a : b;
#endif
}

[[gnu::always_inline]] inline Double2 absPair(Double2 v) noexcept
{
    return fromBits(bitsOf(v) & ~bitsOf(splat(-0.0)));
}

/** flushDenormal on both lanes: 0 when the exponent field is 0 or 1, NaN kept. */
[[gnu::always_inline]] inline Double2 flushDenormalPair(Double2 v) noexcept
{
    return fromBits(bitsOf(v) & ~(absPair(v) < splat(0x1p-1021)));
}

/** sign() on both lanes: -1, 0 or 1 (0 for NaN). */
[[gnu::always_inline]] inline Double2 signPair(Double2 v) noexcept
{
    return fromBits((bitsOf(splat(1.0)) & (v > splat(0.0))) | (bitsOf(splat(-1.0)) & (v < splat(0.0))));
}

/** floor() of both lanes, exactly; without SSE4.1 the library call would cost more than the rest
    of a sample. */
[[gnu::always_inline]] inline Double2 floorPair(Double2 v) noexcept
{
    // Adding and taking away 1.5 * 2^52 rounds to an integer while |v| < 2^51.
    if (! (absPair(v)[0] < 0x1p51 && absPair(v)[1] < 0x1p51))
        return Double2 { std::floor(v[0]), std::floor(v[1]) };
    const Double2 rounded = (v + splat(0x1.8p52)) - splat(0x1.8p52);
    return rounded - fromBits(bitsOf(splat(1.0)) & (rounded > v));
}

/** ceil() of both lanes, exactly. */
[[gnu::always_inline]] inline Double2 ceilPair(Double2 v) noexcept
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

/** tanh of both lanes; relative error below 1e-14 against the C library, NaN passes. */
[[gnu::always_inline]] inline Double2 tanhPair(Double2 x) noexcept
{
    return tanhScaledPair(x * (double) detail::tanhRowsPerUnit);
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
    [[gnu::always_inline]] inline QuarterTurns reduce(Double2 a) noexcept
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
    [[gnu::always_inline]] inline Double2 sineOf(const QuarterTurns& q) noexcept
    {
        const Mask2 useCosine = -(q.k & 1);
        const Mask2 negate = (q.k << 62) & bitsOf(splat(-0.0));
        return fromBits(bitsOf(select(useCosine, q.cosine, q.sine)) ^ negate);
    }

    [[gnu::always_inline]] inline bool reducible(Double2 a) noexcept { return a[0] < 0x1p20 && a[1] < 0x1p20; }
} // namespace detail

/** sin of both lanes; relative error below 1e-15 against the C library, including next to
    its zeros. Beyond 2^20 and for infinity or NaN the library takes over. */
[[gnu::always_inline]] inline Double2 sinPair(Double2 x) noexcept
{
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    if (! detail::reducible(a))
        return Double2 { std::sin(x[0]), std::sin(x[1]) };
    return fromBits(bitsOf(detail::sineOf(detail::reduce(a))) ^ signBits);
}

/** { sin x, cos x } from one reduction; same accuracy as sinPair. */
[[gnu::always_inline]] inline Double2 sinCos(double x) noexcept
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
[[gnu::always_inline]] inline double tanScalar(double x) noexcept
{
    const double a = std::abs(x);
    if (! (a < 0x1p20))
        return std::tan(x);
    const auto q = detail::reduce(splat(a));
    const double t = (q.k[0] & 1) != 0 ? -q.cosine[0] / q.sine[0] : q.sine[0] / q.cosine[0];
    return x < 0.0 ? -t : t;
}

/** tan of both lanes from one reduction and one division; relative error below 1e-15 against the
    library. Beyond 2^20 and for infinity or NaN the library takes over. */
[[gnu::always_inline]] inline Double2 tanPair(Double2 x) noexcept
{
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    if (! detail::reducible(a))
        return Double2 { std::tan(x[0]), std::tan(x[1]) };
    const auto q = detail::reduce(a);
    const Mask2 odd = -(q.k & 1);
    const Double2 t = select(odd, -q.cosine, q.sine) / select(odd, q.sine, q.cosine);
    return fromBits(bitsOf(t) ^ signBits);
}

struct SinCosPair
{
    Double2 sine, cosine;
};

/** sin and cos of both lanes from one reduction; same accuracy as sinPair. */
[[gnu::always_inline]] inline SinCosPair sinCosPair(Double2 x) noexcept
{
    const Mask2 signBits = bitsOf(x) & bitsOf(splat(-0.0));
    const Double2 a = fromBits(bitsOf(x) ^ signBits);
    if (! detail::reducible(a))
        return { Double2 { std::sin(x[0]), std::sin(x[1]) }, Double2 { std::cos(x[0]), std::cos(x[1]) } };
    auto q = detail::reduce(a);
    const Double2 sine = fromBits(bitsOf(detail::sineOf(q)) ^ signBits);
    q.k += 1; // cos a = sin (a + pi/2)
    return { sine, detail::sineOf(q) };
}

/** e^x of both lanes for |x| <= 708 (clamped there); relative error below 2e-16 against the
    library, and exactly 1 at 0. */
[[gnu::always_inline]] inline Double2 expPair(Double2 x) noexcept
{
    // x = k ln 2 + r with |r| <= ln 2 / 2; ln 2 in two parts so that k times the first is exact.
    const Double2 clamped = minPair(-minPair(-x, splat(708.0)), splat(708.0));
    const Double2 shifted = clamped * splat(0x1.71547652b82fep0) + splat(0x1.8p52);
    const Double2 k = shifted - splat(0x1.8p52);
    const Double2 r = (clamped - k * splat(0x1.62e42feep-1)) - k * splat(0x1.a39ef35793c76p-33);

    // Taylor series to r^13: the first term left out is below 5e-18 relative.
    const Double2 r2 = r * r;
    const Double2 r4 = r2 * r2;
    const Double2 r8 = r4 * r4;
    const auto c = [](int n) constexpr
    {
        double f = 1.0;
        for (int i = 2; i <= n; ++i)
            f *= i;
        return splat(1.0 / f);
    };
    const Double2 p01 = c(0) + r;
    const Double2 p23 = c(2) + c(3) * r;
    const Double2 p45 = c(4) + c(5) * r;
    const Double2 p67 = c(6) + c(7) * r;
    const Double2 p89 = c(8) + c(9) * r;
    const Double2 p1011 = c(10) + c(11) * r;
    const Double2 p1213 = c(12) + c(13) * r;
    const Double2 low = (p01 + p23 * r2) + (p45 + p67 * r2) * r4;
    const Double2 high = (p89 + p1011 * r2) + p1213 * r4;
    const Double2 e = low + high * r8;

    // 2^k built in the exponent field: k sits in the low bits of the shifted value.
    const Double2 scale = fromBits((bitsOf(shifted) + 1023) << 52);
    return e * scale;
}

[[gnu::always_inline]] inline Double2 sqrtPair(Double2 v) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_sqrt_pd((__m128d) v);
#else
    return Double2 { std::sqrt(v[0]), std::sqrt(v[1]) };
#endif
}

/** safeDivide on both lanes: 0 where the divisor is 0. */
[[gnu::always_inline]] inline Double2 safeDividePair(Double2 a, Double2 b) noexcept
{
    const Mask2 zero = b == splat(0.0);
    return fromBits(~zero & bitsOf(a / select(zero, splat(1.0), b)));
}

} // namespace Quorvane
