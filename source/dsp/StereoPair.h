#pragma once

// Kernels that run both channels in step keep them in the two lanes of a Double2: their block
// as pairs, and paired reads of two delay lines that are reset, written and advanced together,
// which work out the tap once for both.

#include "dsp/KernelRuntime.h"
#include "dsp/SimdMath.h"

namespace Quorvane
{

/** A kernel block seen as pairs: the audio of sample i in and out as one Double2, X and Y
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

    Double2 input(int i) const noexcept { return loadPair(left, right, i); }
    void output(int i, Double2 v) const noexcept { storePair(v, outLeft, outRight, i); }

    /** X and Y each hold one value over the whole (non-empty) block. */
    bool controlsConstant() const noexcept { return n > 0 && isConstant(x, n) && isConstant(y, n); }
};

/** Linear reads of two lines that move together (equal lengths, equal heads): the same values
    as two readLinear calls. */
inline Double2 readLinear(const DelayHead& left, const DelayHead& right, double d) noexcept
{
    const DelayHead::Tap t = left.linearTap(d);
    const Double2 x { left.at(t.index), right.at(t.index) };
    const Double2 y { left.at(t.index + 1), right.at(t.index + 1) };
    return x + splat(t.fraction) * (y - x);
}

/** Cubic reads of two lines that move together: the same values as two readCubic calls. With
    ahead, the reads the sample that many samples from now will make (see cubicTapAhead). */
inline Double2 readCubic(const DelayHead& left, const DelayHead& right, double d, int64_t ahead = 0) noexcept
{
    const DelayHead::Tap t = left.cubicTapAhead(d, ahead);
    const Double2 a = splat(t.fraction);
    const Double2 w { left.at(t.index), right.at(t.index) };
    const Double2 x { left.at(t.index + 1), right.at(t.index + 1) };
    const Double2 y { left.at(t.index + 2), right.at(t.index + 2) };
    const Double2 z { left.at(t.index + 3), right.at(t.index + 3) };
    const Double2 f0 = z - y - w + x;
    const Double2 f1 = w - x - f0;
    const Double2 f2 = y - w;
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
inline void writeAndAdvance(DelayHead& left, DelayHead& right, Double2 v) noexcept
{
    left.write(v[0]);
    right.write(v[1]);
    left.advance();
    right.advance();
}

} // namespace Quorvane
