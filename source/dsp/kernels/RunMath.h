#pragma once

// Runs: a delay kernel whose feedback reaches back further than a run of samples works out the
// run in stages (controls, delay reads, the saturation, the recursion, the writes), each a
// short loop over arrays that the compiler keeps in vector registers. Everything here is forced
// inline: only code inlined into a kernel's process() gets its per-CPU clone (see HotLoop.h).

#include "dsp/Glide.h"
#include "dsp/KernelRuntime.h"
#include "dsp/SimdMath.h"
#include "dsp/StereoPair.h"
#include "dsp/Tanh.h"

#include <cstdint>
#include <cstring>

#define QUORVANE_RUN_INLINE [[gnu::always_inline]] inline

// Double4 passed by value: the note that its ABI changed with AVX is about calls between
// separately built objects, and these never are called that way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Runs
{

/** Samples per run: short enough for the stage arrays to stay in L1, long enough to amortise
    each stage's setup. The feedback paths of the run kernels reach back further. */
constexpr int runLength = 32;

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
        const Double4 l = loadV<Double4>(left.memory + i) * weights;
        const Double4 r = loadV<Double4>(right.memory + i) * weights;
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

} // namespace Quorvane::Runs

#pragma GCC diagnostic pop
