#pragma once

// Kernels that run both channels in step keep them in the two lanes of a double2: paired
// delay reads that work out the tap once, and elementary functions on pairs. The functions
// stay within about 1e-15 relative error of the standard library and cost a fraction of its
// calls, which otherwise make up most of the saturating and shifting kernels' time.

#include "dsp/KernelRuntime.h"

#include <array>
#include <cstdint>

namespace Quorvane
{

using double2 = double __attribute__((vector_size(16)));
using bits64x2 = uint64_t __attribute__((vector_size(16)));

inline double2 splat(double v) noexcept { return double2 { v, v }; }

/** A kernel block seen as pairs: the audio of sample i in and out as one double2, X and Y
    as they come. */
struct StereoBlock
{
    const double* left;
    const double* right;
    const double* x;
    const double* y;
    double* outLeft;
    double* outRight;
    int n;

    StereoBlock(const double* const* in, double* const* out, int numSamples) noexcept
        : left(in[0]), right(in[1]), x(in[2]), y(in[3]), outLeft(out[0]), outRight(out[1]), n(numSamples)
    {
    }

    double2 input(int i) const noexcept { return double2 { left[i], right[i] }; }

    void output(int i, double2 v) const noexcept
    {
        outLeft[i] = v[0];
        outRight[i] = v[1];
    }

    /** X and Y each hold one value over the whole (non-empty) block. */
    bool controlsConstant() const noexcept { return n > 0 && isConstant(x, n) && isConstant(y, n); }
};

/** Flushes lanes whose magnitude is below 2^-1021 to 0, as flushDenormal does per value. */
inline double2 flushDenormal(double2 v) noexcept
{
    const bits64x2 magnitudeBits = (bits64x2) v & bits64x2 { 0x7fffffffffffffffu, 0x7fffffffffffffffu };
    const auto tiny = (bits64x2) ((double2) magnitudeBits < splat(0x1p-1021));
    return (double2) ((bits64x2) v & ~tiny);
}

/** Linear reads of two lines that are reset, written and advanced together (equal lengths,
    equal heads), so they share one tap; the same values as two readLinear calls. */
inline double2 readLinear(const Delay& left, const Delay& right, double d) noexcept
{
    const Delay::Tap t = left.linearTap(d);
    const double2 x { left.at(t.index), right.at(t.index) };
    const double2 y { left.at(t.index + 1), right.at(t.index + 1) };
    return x + splat(t.fraction) * (y - x);
}

/** Cubic reads of two lines that move together; the same values as two readCubic calls.
    With ahead, the reads the sample that many samples from now will make (see cubicTapAhead). */
inline double2 readCubic(const Delay& left, const Delay& right, double d, int64_t ahead = 0) noexcept
{
    const Delay::Tap t = left.cubicTapAhead(d, ahead);
    const double2 a = splat(t.fraction);
    const double2 w { left.at(t.index), right.at(t.index) };
    const double2 x { left.at(t.index + 1), right.at(t.index + 1) };
    const double2 y { left.at(t.index + 2), right.at(t.index + 2) };
    const double2 z { left.at(t.index + 3), right.at(t.index + 3) };
    const double2 f0 = z - y - w + x;
    const double2 f1 = w - x - f0;
    const double2 f2 = y - w;
    return ((f0 * a + f1) * a + f2) * a + x;
}

/** True when the cubic reads of a chunk of len samples at these delays (in samples, at most
    the line length minus len + 4) touch only samples written before the chunk: they can then
    all be made first, each with ahead = its offset in the chunk. */
inline bool readsPrecedeChunk(const double* delays, int len) noexcept
{
    double shortest = delays[0];
    for (int k = 1; k < len; ++k)
        shortest = delays[k] < shortest ? delays[k] : shortest;
    return shortest >= len + 3;
}

/** Writes both lanes into their lines and advances both. */
inline void writeAndAdvance(Delay& left, Delay& right, double2 v) noexcept
{
    left.write(v[0]);
    right.write(v[1]);
    left.advance();
    right.advance();
}

/** tanh of j / 32 for j = 0 .. 640; the last entry is 1. Filled once at load time. */
extern const std::array<double, 641> tanhSteps;

/** tanh of both lanes. |v| is split into a0 = j / 32, whose tanh comes from a table, and
    d = |v| - a0 with |d| <= 1/64, whose tanh is a short odd series (truncation below 1e-16);
    the addition theorem (T + t) / (1 + T t) joins them and the sign is put back at the end.
    The path is kept short because some kernels feed the result back at the next sample: the
    series runs on u = 32 d, which comes out of the rounding exactly. From 20 on, tanh is 1 in
    double precision; a NaN lane gives +-1. */
inline double2 fastTanh(double2 v) noexcept
{
    const bits64x2 signBit = { 0x8000000000000000u, 0x8000000000000000u };
    const bits64x2 bits = (bits64x2) v;
    double2 a = (double2) (bits & ~signBit);
#if defined(__SSE2__)
    a = __builtin_ia32_minpd(a, splat(20.0)); // the second operand for a NaN, as below
#else
    a = a < splat(20.0) ? a : splat(20.0);
#endif

    const double2 roundingShift = splat(0x1.8p52); // its low mantissa bits receive round(32 a)
    const double2 scaled = a * splat(32.0);
    const double2 shifted = scaled + roundingShift;
    const double2 u = scaled - (shifted - roundingShift); // exact, |u| <= 1/2
    const double2 z = u * u;
    const double2 t = u * (splat(0.03125) + z * splat(-1.0172526041666666e-05))
                      + (u * (z * z)) * (splat(3.973642985026042e-09) + z * splat(-1.5706829135380095e-12));

    const bits64x2 index = (bits64x2) shifted & bits64x2 { 0xfffu, 0xfffu };
    const double2 table { tanhSteps[(size_t) index[0]], tanhSteps[(size_t) index[1]] };
    const double2 magnitude = (table + t) / (splat(1.0) + table * t);
    return (double2) ((bits64x2) magnitude | (bits & signBit));
}

/** sin(pi p) of both lanes for p in [0, 1], with pi rounded to 3.1415926535898 as the
    shifters' crossfade windows take it. Arguments above pi/2 are folded to pi - y, taken
    in two parts so the result keeps its relative accuracy next to pi; the Taylor series
    to x^19 is exact to rounding on [-pi/2, pi/2]. */
inline double2 halfSine(double2 p) noexcept
{
    const double2 y = p * splat(3.1415926535898);
    const double2 folded = (splat(3.141592653589793) - y) + splat(1.2246467991473532e-16);
    const double2 x = y > splat(1.5707963267948966) ? folded : y;
    const double2 z = x * x;
    double2 s = splat(8.22063524662433e-18);
    s = splat(-2.8114572543455206e-15) + z * s;
    s = splat(7.647163731819816e-13) + z * s;
    s = splat(-1.6059043836821613e-10) + z * s;
    s = splat(2.505210838544172e-08) + z * s;
    s = splat(-2.755731922398589e-06) + z * s;
    s = splat(0.0001984126984126984) + z * s;
    s = splat(-0.008333333333333333) + z * s;
    s = splat(0.16666666666666666) + z * s;
    return x - x * z * s;
}

} // namespace Quorvane
