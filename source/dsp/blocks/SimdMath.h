#pragma once

// The one place the kernels' vector types are declared (Double2, Double4 and their masks), with
// their loads, stores and splats, and the elementary functions the kernels call per sample in
// that form. A kernel runs its left and right channels (or two consecutive samples) in the two
// lanes; passes ahead of a loop use four. The functions here stay within 1e-14 relative of the
// C library's: fast enough to sit inside a filter's feedback loop, accurate enough that nothing
// audible or measurable moves. The tanh approximations are in Tanh.h, the glides in Glide.h.
// All are forced inline: a function built per CPU (HotLoop.h) only runs its own instruction set
// in the code inlined into it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Four-lane values are only ever passed between functions inlined into one another, so the
// note that their ABI differs without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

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

/** Four doubles: passes that work on a run of samples ahead of a loop (coefficients, shapers
    outside a feedback loop) take four at a time where the CPU has 256-bit registers, and split
    them in halves where it does not. */
using Double4 = double __attribute__((vector_size(32)));

template <class V>
using MaskOf = decltype(V {} < V {});
using Mask4 = MaskOf<Double4>;

constexpr Double4 splat4(double v) noexcept { return Double4 { v, v, v, v }; }

constexpr int lanesOf(Double2) noexcept { return 2; }
constexpr int lanesOf(Double4) noexcept { return 4; }

template <class V>
[[gnu::always_inline]] inline MaskOf<V> bitsOfV(V v) noexcept { return (MaskOf<V>) v; }
template <class V>
[[gnu::always_inline]] inline V fromBitsV(MaskOf<V> m) noexcept { return (V) m; }
template <class V>
[[gnu::always_inline]] inline V selectV(MaskOf<V> m, V ifTrue, V ifFalse) noexcept
{
    return fromBitsV<V>((m & bitsOfV(ifTrue)) | (~m & bitsOfV(ifFalse)));
}
/** Lane-wise minimum; where a lane of a is NaN the result is b's lane (as minPair). */
template <class V>
[[gnu::always_inline]] inline V minV(V a, V b) noexcept { return selectV<V>(a < b, a, b); }
template <class V>
[[gnu::always_inline]] inline V absV(V v) noexcept { return fromBitsV<V>(bitsOfV(v) & ~bitsOfV(-V {})); }
template <class V>
[[gnu::always_inline]] inline V flushDenormalV(V v) noexcept
{
    return fromBitsV<V>(bitsOfV(v) & ~(absV(v) < 0x1p-1021));
}

// The same operations on one double, so that a law templated over the lane type serves a
// per-sample path too.
template <>
[[gnu::always_inline]] inline double selectV<double>(bool m, double ifTrue, double ifFalse) noexcept
{
    return m ? ifTrue : ifFalse;
}
[[gnu::always_inline]] inline double absV(double v) noexcept { return std::abs(v); }
[[gnu::always_inline]] inline double sqrtV(double v) noexcept { return std::sqrt(v); }

/** Every lane that is no finite number becomes 0. */
template <class V>
[[gnu::always_inline]] inline V finiteOrZero(V v) noexcept
{
    return selectV<V>(absV(v) < V {} + HUGE_VAL, v, V {});
}

[[gnu::always_inline]] inline Double2 sqrtV(Double2 v) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_sqrt_pd((__m128d) v);
#else
    return Double2 { std::sqrt(v[0]), std::sqrt(v[1]) };
#endif
}

[[gnu::always_inline]] inline Double4 sqrtV(Double4 v) noexcept
{
    const Double2 low = sqrtV(Double2 { v[0], v[1] }), high = sqrtV(Double2 { v[2], v[3] });
    return Double4 { low[0], low[1], high[0], high[1] };
}

namespace detail
{
    /** x = k pi/2 + r with |r| <= pi/4, and the Taylor series of sin r and cos r there. */
    template <class V>
    struct QuarterTurnsOf
    {
        MaskOf<V> k; // low bits hold k
        V sine;      // sin r
        V cosine;    // cos r
    };
    using QuarterTurns = QuarterTurnsOf<Double2>;

    /** For 0 <= a < 2^20. pi/2 is carried in three parts (119 bits) and k times each of the
        first two (33 bits) is exact, so r keeps its precision next to the multiples of pi/2. */
    template <class V>
    [[gnu::always_inline]] inline QuarterTurnsOf<V> reduce(V a) noexcept
    {
        const V shifted = a * 0x1.45f306dc9c883p-1 + 0x1.8p52;
        const V k = shifted - 0x1.8p52;
        const V r = ((a - k * 0x1.921fb54400000p+0) - k * 0x1.0b4611a600000p-34) - k * 0x1.3198a2e037073p-69;

        // sin to r^15 and cos to r^16 are exact to rounding for |r| <= pi/4.
        const V z = r * r;
        const V z2 = z * z;
        const V z4 = z2 * z2;
        constexpr double s[7] = { -1.0 / 6.0,       1.0 / 120.0,       -1.0 / 5040.0,         1.0 / 362880.0,
                                  -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0 };
        constexpr double c[7] = { 1.0 / 24.0,           -1.0 / 720.0,          1.0 / 40320.0,
                                  -1.0 / 3628800.0,     1.0 / 479001600.0,     -1.0 / 87178291200.0,
                                  1.0 / 20922789888000.0 };
        const V sine = r + r * z * (((s[0] + s[1] * z) + (s[2] + s[3] * z) * z2) + ((s[4] + s[5] * z) + s[6] * z2) * z4);
        const V cosine = (1.0 - z * 0.5)
                         + z2 * (((c[0] + c[1] * z) + (c[2] + c[3] * z) * z2) + ((c[4] + c[5] * z) + c[6] * z2) * z4);
        return { bitsOfV(shifted), sine, cosine };
    }

    /** sin of k pi/2 + r: sin r, cos r, -sin r, -cos r by k mod 4. */
    template <class V>
    [[gnu::always_inline]] inline V sineOf(const QuarterTurnsOf<V>& q) noexcept
    {
        const MaskOf<V> useCosine = -(q.k & 1);
        const MaskOf<V> negate = (q.k << 62) & bitsOfV(-V {});
        return fromBitsV<V>(bitsOfV(selectV<V>(useCosine, q.cosine, q.sine)) ^ negate);
    }

    template <class V>
    [[gnu::always_inline]] inline bool reducibleV(V a) noexcept
    {
        bool ok = true;
        for (int i = 0; i < lanesOf(a); ++i)
            ok = ok && a[i] < 0x1p20;
        return ok;
    }

    [[gnu::always_inline]] inline bool reducible(Double2 a) noexcept { return a[0] < 0x1p20 && a[1] < 0x1p20; }
} // namespace detail

/** sin of every lane; relative error below 1e-15 against the C library, including next to
    its zeros. Beyond 2^20 and for infinity or NaN the library takes over. */
template <class V>
[[gnu::always_inline]] inline V sinV(V x) noexcept
{
    const MaskOf<V> signBits = bitsOfV(x) & bitsOfV(-V {});
    const V a = fromBitsV<V>(bitsOfV(x) ^ signBits);
    if (! detail::reducibleV(a))
    {
        V library;
        for (int i = 0; i < lanesOf(x); ++i)
            library[i] = std::sin(x[i]);
        return library;
    }
    return fromBitsV<V>(bitsOfV(detail::sineOf(detail::reduce(a))) ^ signBits);
}

[[gnu::always_inline]] inline Double2 sinPair(Double2 x) noexcept { return sinV(x); }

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

template <class V>
struct SinCosOf
{
    V sine, cosine;
};
using SinCosPair = SinCosOf<Double2>;

/** sin and cos of every lane from one reduction; same accuracy as sinPair. */
template <class V>
[[gnu::always_inline]] inline SinCosOf<V> sinCosV(V x) noexcept
{
    const MaskOf<V> signBits = bitsOfV(x) & bitsOfV(-V {});
    const V a = fromBitsV<V>(bitsOfV(x) ^ signBits);
    if (! detail::reducibleV(a))
    {
        SinCosOf<V> library;
        for (int i = 0; i < lanesOf(x); ++i)
        {
            library.sine[i] = std::sin(x[i]);
            library.cosine[i] = std::cos(x[i]);
        }
        return library;
    }
    auto q = detail::reduce(a);
    const V sine = fromBitsV<V>(bitsOfV(detail::sineOf(q)) ^ signBits);
    q.k += 1; // cos a = sin (a + pi/2)
    return { sine, detail::sineOf(q) };
}

[[gnu::always_inline]] inline SinCosPair sinCosPair(Double2 x) noexcept { return sinCosV(x); }

namespace detail
{
    /** x = k ln 2 + r with |r| <= ln 2 / 2 for |x| <= 708, and e^r - 1 by its Taylor series to
        r^13 (the first term left out is below 5e-18 relative). */
    template <class V>
    struct HalfOctaves
    {
        V scale;      // 2^k
        V expm1OfR;   // e^r - 1
    };

    template <class V>
    [[gnu::always_inline]] inline HalfOctaves<V> reduceExp(V x) noexcept
    {
        // ln 2 in two parts so that k times the first is exact.
        const V shifted = x * 0x1.71547652b82fep0 + 0x1.8p52;
        const V k = shifted - 0x1.8p52;
        const V r = (x - k * 0x1.62e42feep-1) - k * 0x1.a39ef35793c76p-33;

        constexpr auto c = [](int n) constexpr
        {
            double f = 1.0;
            for (int i = 2; i <= n; ++i)
                f *= i;
            return 1.0 / f;
        };
        const V r2 = r * r;
        const V r4 = r2 * r2;
        const V r8 = r4 * r4;
        constexpr double c2 = c(2), c3 = c(3), c4 = c(4), c5 = c(5), c6 = c(6), c7 = c(7), c8 = c(8), c9 = c(9),
                         c10 = c(10), c11 = c(11), c12 = c(12), c13 = c(13);
        const V p01 = 1.0 + c2 * r;
        const V p23 = c3 + c4 * r;
        const V p45 = c5 + c6 * r;
        const V p67 = c7 + c8 * r;
        const V p89 = c9 + c10 * r;
        const V p1011 = c11 + c12 * r;
        const V low = (p01 + p23 * r2) + (p45 + p67 * r2) * r4;
        const V high = (p89 + p1011 * r2) + c13 * r4;
        const V series = r * (low + high * r8);

        // 2^k built in the exponent field: k sits in the low bits of the shifted value.
        return { fromBitsV<V>((bitsOfV(shifted) + 1023) << 52), series };
    }
} // namespace detail

/** e^x of every lane for |x| <= 708 (clamped there); relative error below 3e-16, exactly 1 at 0. */
template <class V>
[[gnu::always_inline]] inline V expV(V x) noexcept
{
    const auto h = detail::reduceExp(minV<V>(-minV<V>(-x, V {} + 708.0), V {} + 708.0));
    return h.scale * h.expm1OfR + h.scale;
}

[[gnu::always_inline]] inline Double2 expPair(Double2 x) noexcept { return expV(x); }

template <class V>
[[gnu::always_inline]] inline V loadV(const double* p) noexcept
{
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <class V>
[[gnu::always_inline]] inline void storeV(V v, double* p) noexcept
{
    std::memcpy(p, &v, sizeof(v));
}

/** safeDivide on every lane: 0 where the divisor is 0. */
template <class V>
[[gnu::always_inline]] inline V safeDivideV(V a, V b) noexcept
{
    const MaskOf<V> zero = b == 0.0;
    return fromBitsV<V>(~zero & bitsOfV(a / selectV<V>(zero, V {} + 1.0, b)));
}

/** True when every lane of a comparison holds. */
template <class M>
[[gnu::always_inline]] inline bool allLanes(M m) noexcept
{
    bool all = true;
    for (int lane = 0; lane < (int) (sizeof(M) / sizeof(m[0])); ++lane)
        all = all && m[lane] != 0;
    return all;
}

} // namespace Quorvane

#pragma GCC diagnostic pop
