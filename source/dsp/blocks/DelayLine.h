#pragma once

// Delay lines and the one family of reads every kernel takes from them: per sample (linear,
// cubic, step, whole taps), per run of samples (held or per-sample delays, linear and cubic),
// and for two lines that move together. Every read works out its tap with DelayHead's clamp
// and tapAt, so a kernel's fast paths read exactly what its per-sample path reads.

#include "dsp/blocks/SimdMath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

/** The heads and memory of a delay line with all its reads, its write and its advance.
    A kernel may copy a line's head into a local for a run of samples and store it back with
    Delay::setHead: in a local the compiler keeps the heads in registers, where otherwise every
    write to one line would make it reload the heads of all the others. */
struct DelayHead
{
    /** Where a read lands: the unwrapped index of its first sample and the fraction between
        samples. Lines written and advanced together share their taps (see StereoPair.h). */
    struct Tap
    {
        int64_t index;
        double fraction;
    };

    /** The clamp of every read: d within [shortest, maxDelay]. A line's own reads take 1 as the
        shortest (the last sample written), or 0 before its first write. */
    double clampDelay(double d, double shortest) const noexcept
    {
        double c = d <= shortest ? shortest : d;
        return c > (double) maxDelay ? (double) maxDelay : c;
    }

    /** Where the read `ahead` samples from now of a delay already clamped lands: the arithmetic of
        every read, per sample or per run. */
    Tap tapAt(double clamped, int64_t ahead) const noexcept
    {
        const double r = (double) (size + ((reader + ahead) & wrapMask)) - clamped;
        const auto i = (int64_t) r;
        return { i, r - (double) i };
    }

    Tap linearTap(double d) const noexcept { return tapAt(clampDelay(d, reader != writer ? 1.0 : 0.0), 0); }

    /** The linear tap the read of the sample `ahead` samples from now will use (see cubicTapAhead). */
    Tap linearTapAhead(double d, int64_t ahead) const noexcept
    {
        return tapAt(clampDelay(d, ahead > 0 || reader != writer ? 1.0 : 0.0), ahead);
    }
    Tap cubicTap(double d) const noexcept { return tapAt(clampDelay(d, reader != writer ? 2.0 : 1.0), 0); }

    /** The cubic tap the read of the sample `ahead` samples from now will use. It reads what
        that read will read as long as nothing it touches is written in between. */
    Tap cubicTapAhead(double d, int64_t ahead) const noexcept
    {
        return tapAt(clampDelay(d, ahead > 0 || reader != writer ? 2.0 : 1.0), ahead);
    }

    /** The sample at an unwrapped index. */
    double at(int64_t index) const noexcept { return memory[index & wrapMask]; }

    double readLinear(double d) const noexcept
    {
        const Tap t = linearTap(d);
        const double x = at(t.index);
        const double y = at(t.index + 1);
        return x + t.fraction * (y - x);
    }

    double readCubic(double d) const noexcept
    {
        const Tap t = cubicTap(d);
        const double a = t.fraction;
        const double w = at(t.index);
        const double x = at(t.index + 1);
        const double y = at(t.index + 2);
        const double z = at(t.index + 3);
        const double f0 = z - y - w + x;
        const double f1 = w - x - f0;
        const double f2 = y - w;
        return ((f0 * a + f1) * a + f2) * a + x;
    }

    double readStep(double d) const noexcept
    {
        const double c = clampDelay(d - 0.5, reader != writer ? 1.0 : 0.0);
        return memory[((int64_t) ((double) (size + reader) - c)) & wrapMask];
    }

    /** readStep(d) for a whole-number delay d >= 1, without the floating-point clamp: the value
        written exactly d samples earlier (at most maxDelay). */
    double readTap(int64_t d) const noexcept
    {
        return memory[(reader - (d < maxDelay ? d : maxDelay)) & wrapMask];
    }

    // Runs: a kernel whose reads all reach further back than m samples can treat m samples at
    // a time as arrays. The results equal m rounds of reads, write and advance.

    /** The m values readTap(d - i), i = 0..m-1: what readStep(d) returns over the next m
        samples while the line is written and advanced once per sample (m <= d <= maxDelay).
        Points into the line when the run does not wrap, else at scratch holding a copy; use
        value i no later than the run's write of sample i. */
    const double* readRun(int64_t d, double* scratch, int m) const noexcept
    {
        const int64_t start = (reader - d) & wrapMask;
        if (start + m <= size)
            return memory + start;
        const int64_t first = size - start;
        std::memcpy(scratch, memory + start, (size_t) first * sizeof(double));
        std::memcpy(scratch + first, memory, (size_t) (m - first) * sizeof(double));
        return scratch;
    }

    /** The m values readLinear(d) returns over the next m samples (from `ahead` samples from now
        on) while the line is written and advanced once per sample, for a fixed d with m < d. The interpolation weight is
        taken once for the run: the same as per sample whenever d has few fractional bits (as
        a millisecond delay has at every common sample rate), otherwise apart by no more than
        the per-sample read's own rounding of the weight (about 1e-12 of the signal). */
    [[gnu::always_inline]] void readLinearRun(double d, double* dst, int m, int64_t ahead = 0) const noexcept
    {
        const Tap t = tapAt(clampDelay(d, 1.0), ahead);
        const int64_t i0 = t.index;
        const double a = t.fraction;
        const int64_t first = i0 & wrapMask;
        if (first + m < size)
        {
            // No wrap: plain arrays, which the compiler vectorises.
            const double* p = memory + first;
            for (int i = 0; i < m; ++i)
                dst[i] = p[i] + a * (p[i + 1] - p[i]);
            return;
        }
        for (int i = 0; i < m; ++i)
        {
            const double x = memory[(i0 + i) & wrapMask];
            const double y = memory[(i0 + i + 1) & wrapMask];
            dst[i] = x + a * (y - x);
        }
    }

    /** Where each read of a run falls, sample k (0..m-1) reading scale d[k] back, clamped to
        [shortest, maxDelay]: the taps the per-sample reads would find while the line is written and
        advanced once per sample (tapAt), in 32-bit arithmetic that vectorises. */
    [[gnu::always_inline]] void runTaps(const double* d, double shortest, int32_t* index, double* fraction, int m,
                                        double scale = 1.0) const noexcept
    {
        const auto size32 = (int32_t) size, reader32 = (int32_t) reader, mask = (int32_t) wrapMask;
        const double longest = (double) maxDelay;
        for (int k = 0; k < m; ++k)
        {
            const double delay = scale * d[k];
            const double lowered = delay <= shortest ? shortest : delay;
            const double c = lowered > longest ? longest : lowered;
            const double r = (double) (size32 + ((reader32 + k) & mask)) - c;
            const auto i = (int32_t) r;
            index[k] = i;
            fraction[k] = r - (double) i;
        }
    }

    /** The values readLinear(scale d[i]) returns at the i-th of the next m samples while the line
        is written and advanced once per sample, when every delay exceeds m (at most runCapacity
        samples). The taps first; then, when they step one sample at a time (a delay that drifts
        by less than a sample over the run, as a glide's soon does) plain arrays, else gathers. */
    [[gnu::always_inline]] void readLinearRun(const double* d, double* dst, int m, double scale = 1.0) const noexcept
    {
        int32_t index[runCapacity];
        double fraction[runCapacity];
        runTaps(d, 1.0, index, fraction, m, scale);
        if (const double* p = consecutive(index, m))
        {
            for (int i = 0; i < m; ++i)
                dst[i] = p[i] + fraction[i] * (p[i + 1] - p[i]);
            return;
        }
        for (int i = 0; i < m; ++i)
        {
            const double x = at(index[i]);
            const double y = at(index[i] + 1);
            dst[i] = x + fraction[i] * (y - x);
        }
    }

    /** Where the run's taps start in memory when each is one sample on from the last and the run
        (and the sample after it) does not wrap; else null. */
    [[gnu::always_inline]] const double* consecutive(const int32_t* index, int m) const noexcept
    {
        int32_t apart = 0;
        for (int i = 0; i < m; ++i)
            apart |= (index[i] - i) ^ index[0];
        const int64_t start = index[0] & wrapMask;
        return apart == 0 && start + m < size ? memory + start : nullptr;
    }

    /** The longest run the run reads take. */
    static constexpr int runCapacity = 64;

    /** Where the next run of m values to write can be built: in the line itself when the run
        does not wrap, else scratch. Hand it to writeRun afterwards. */
    double* runSlot(double* scratch, int m) noexcept
    {
        return reader + m <= size ? memory + reader : scratch;
    }

    /** m rounds of write(src[i]) and advance(); src may be the slot runSlot gave. */
    void writeRun(const double* src, int m) noexcept
    {
        if (m <= 0)
            return;
        if (src != memory + reader)
        {
            const int64_t first = std::min<int64_t>(m, size - reader);
            std::memmove(memory + reader, src, (size_t) first * sizeof(double));
            std::memmove(memory, src + first, (size_t) (m - first) * sizeof(double));
        }
        writer = (reader + m - 1) & wrapMask;
        reader = (reader + m) & wrapMask;
        dirty = true;
    }

    void write(double v) noexcept
    {
        writer = reader;
        memory[writer] = v;
        dirty = true;
    }

    void advance() noexcept
    {
        ++reader;
        if (reader == size)
            reader = 0;
    }

    int64_t size = 0;
    int64_t wrapMask = 0;
    int64_t maxDelay = 0;
    int64_t reader = 0;
    int64_t writer = 0;
    double* memory = nullptr;
    bool dirty = false; // written since the last reset
};

/** Circular delay line of doubles whose size is a power of two. Its memory is reserved
    zero-filled and only becomes resident where it is written or made resident, so the many
    long lines of effects that are not selected cost address space, not RAM. */
class Delay : public DelayHead
{
public:
    Delay() = default;
    ~Delay();
    Delay(const Delay&) = delete;
    Delay& operator=(const Delay&) = delete;

    /** First call allocates; later calls zero the line (if it was written) and rewind it. */
    void reset(long maxDelayRequested);

    bool isValid() const noexcept { return memory != nullptr; }

    /** Makes the whole line resident (see makeResident): callable from any thread while the
        line is in use, as its memory does not move after the first reset. */
    void makeResident() noexcept;

    const DelayHead& head() const noexcept { return *this; }
    /** Stores back a head copied from this line and run for a while. */
    void setHead(const DelayHead& h) noexcept { static_cast<DelayHead&>(*this) = h; }

private:
    void release() noexcept;

    bool reserved = false;     // reset has made its one attempt at the memory
    double* residentMemory = nullptr; // memory and allocatedBytes as makeResident reads them
    size_t allocatedBytes = 0;
};


//==============================================================================
// Two lines that move together (equal lengths, reset, written and advanced together): their
// reads work out the tap once for both, each channel in a lane of a Double2, with the same
// arithmetic as DelayHead's own reads.

/** Linear reads of both lines: the same values as two readLinear calls (with ahead, those the
    sample that many samples from now will read, see linearTapAhead). */
[[gnu::always_inline]] inline Double2 readLinear(const DelayHead& left, const DelayHead& right, double d,
                                                 int64_t ahead = 0) noexcept
{
    const DelayHead::Tap t = left.linearTapAhead(d, ahead);
    const Double2 x { left.at(t.index), right.at(t.index) };
    const Double2 y { left.at(t.index + 1), right.at(t.index + 1) };
    return x + splat(t.fraction) * (y - x);
}

/** readLinear of both lines for sample `ahead` of a run whose reads all reach back before the run
    (d > the run's length, so only the longest delay clamps): the per-sample read of a run's
    recursion, made before the run's writes. */
[[gnu::always_inline]] inline Double2 readLinearInRun(const DelayHead& left, const DelayHead& right, double d,
                                                      int64_t ahead) noexcept
{
    const DelayHead::Tap t = left.tapAt(d > (double) left.maxDelay ? (double) left.maxDelay : d, ahead);
    const Double2 x { left.at(t.index), right.at(t.index) };
    const Double2 y { left.at(t.index + 1), right.at(t.index + 1) };
    return x + splat(t.fraction) * (y - x);
}

/** Cubic reads of both lines: the same values as two readCubic calls. With ahead, the reads the
    sample that many samples from now will make (see cubicTapAhead). */
[[gnu::always_inline]] inline Double2 readCubic(const DelayHead& left, const DelayHead& right, double d,
                                                int64_t ahead = 0) noexcept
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

/** Writes both lanes into their lines and advances both. */
inline void writeAndAdvance(DelayHead& left, DelayHead& right, Double2 v) noexcept
{
    left.write(v[0]);
    right.write(v[1]);
    left.advance();
    right.advance();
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

/** readLinear of both lines over the next m samples at delay d[k] for sample k, while both are
    written and advanced once per sample, when every d[k] exceeds m and the d[k] move one way (as
    a glide's do). Once a glide moves by less than a sample over a run, its taps mostly advance
    one sample per sample, as a resting delay's do: when the run's last tap lies m - 1 samples
    after its first, none between strays (they move one way), and the run is read as plain
    arrays with a fraction per sample, in the pass that works out the taps. A tap that rounding
    puts a hair across a sample boundary then takes a fraction a hair outside [0, 1], on the
    same straight line: the same value to rounding. Else tap by tap, as runTaps places them. */
[[gnu::always_inline]] inline void readLinearGlideRun(const DelayHead& left, const DelayHead& right, const double* d,
                                                      double* outLeft, double* outRight, int m) noexcept
{
    const double base = (double) (left.size + left.reader);
    const auto position = [&](int k) { return (base + (double) k) - left.clampDelay(d[k], 1.0); };
    const auto first = (int32_t) position(0);
    const int64_t start = first & left.wrapMask;
    if (__builtin_expect((int32_t) position(m - 1) - first == m - 1 && start + m < left.size, 1))
    {
        const double* l = left.memory + start;
        const double* r = right.memory + start;
        for (int k = 0; k < m; ++k)
        {
            const double fraction = position(k) - (double) (first + k);
            outLeft[k] = l[k] + fraction * (l[k + 1] - l[k]);
            outRight[k] = r[k] + fraction * (r[k + 1] - r[k]);
        }
        return;
    }
    int32_t index[DelayHead::runCapacity];
    double fraction[DelayHead::runCapacity];
    left.runTaps(d, 1.0, index, fraction, m);
    for (int k = 0; k < m; ++k)
    {
        const Double2 x { left.at(index[k]), right.at(index[k]) };
        const Double2 y { left.at(index[k] + 1), right.at(index[k] + 1) };
        storePair(x + splat(fraction[k]) * (y - x), outLeft, outRight, k);
    }
}

/** readLinear of both lines over the next m samples (from `ahead` samples from now on) at one
    delay d > m: the weight taken once, as DelayHead::readLinearRun(d) does. */
[[gnu::always_inline]] inline void readLinearRun(const DelayHead& left, const DelayHead& right, double d,
                                                 double* outLeft, double* outRight, int m, int64_t ahead = 0) noexcept
{
    left.readLinearRun(d, outLeft, m, ahead);
    right.readLinearRun(d, outRight, m, ahead);
}

/** The cubic read as a weighted sum of the four samples it spans: weights of fraction a for
    w, x, y, z (the same polynomial as DelayHead::readCubic, regrouped). */
[[gnu::always_inline]] inline Double4 cubicWeights(double a) noexcept
{
    const Double4 v = splat4(a);
    const Double4 c3 { -1.0, 1.0, -1.0, 1.0 };
    const Double4 c2 { 2.0, -2.0, 1.0, -1.0 };
    const Double4 c1 { -1.0, 0.0, 1.0, 0.0 };
    const Double4 c0 { 0.0, 1.0, 0.0, 0.0 };
    return ((c3 * v + c2) * v + c1) * v + c0;
}

/** Cubic reads of both lines for the next m samples, with the delay d[k] at sample k: what
    readCubic returns at each (to rounding), when every d[k] >= m + 3 (so no read touches the
    run's own writes) and the lines are written and advanced once per sample meanwhile. Each read
    loads its four samples of a line at once and sums them weighted. */
[[gnu::always_inline]] inline void readCubicRun(const DelayHead& left, const DelayHead& right, const double* d,
                                                double* outLeft, double* outRight, int m) noexcept
{
    // The clamp of every read but a fresh line's first (which d >= m + 3 never reaches).
    int32_t index[DelayHead::runCapacity];
    double fraction[DelayHead::runCapacity];
    left.runTaps(d, 2.0, index, fraction, m);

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
[[gnu::always_inline]] inline void readCubicRun(const DelayHead& left, const DelayHead& right, double d,
                                                double* outLeft, double* outRight, int m) noexcept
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

/** Linear reads of both lines for the next m samples, at delay d[k] for sample k, after the
    run's m values have already been written (writeRun): the values each per-sample readLinear
    before its sample's write would return. Needs a line that had been written before the run,
    and taps (once clamped to the line's longest delay) no longer than its size less m + 2: a
    longer one would read what the run has just written over. */
[[gnu::always_inline]] inline void readLinearRunAfterWrites(const DelayHead& before, const DelayHead& rightBefore,
                                                            const double* d, double* outLeft, double* outRight,
                                                            int m) noexcept
{
    int32_t index[DelayHead::runCapacity];
    double fraction[DelayHead::runCapacity];
    before.runTaps(d, 1.0, index, fraction, m);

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

/** Writes a run of values into both lines and advances both m samples. */
[[gnu::always_inline]] inline void writeRun(DelayHead& left, DelayHead& right, const double* valuesLeft,
                                            const double* valuesRight, int m) noexcept
{
    left.writeRun(valuesLeft, m);
    right.writeRun(valuesRight, m);
}

namespace Runs
{
    /** Samples per run of the delay kernels that work a run out in stages (controls, delay
        reads, the saturation, the recursion, the writes), each a short loop over arrays the
        compiler keeps in vector registers: short enough for the stage arrays to stay in L1, long
        enough to amortise each stage's setup. Their feedback paths reach back further. */
    constexpr int runLength = 32;
} // namespace Runs

} // namespace Quorvane

#pragma GCC diagnostic pop
