// Plain per-sample reference: PlainDrilla in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/Drilla.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>
#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Drilla
{

void State::reset()
{
    mix = 0.0;
    sampleCount = 0.0;
    chunkIndex = 0.0;
    restart = 0.0;
    leftLine.reset(800000);
    rightLine.reset(800000);
}

namespace
{
    // A run of samples at a time: the chunk logic first, then the replay reads, the output and
    // the lines' writes as arrays. A replay reads a whole number of chunks back (every chunk is
    // longer than a run at common rates) or one sample back, which within a run is the
    // previous input. A span takes its interpolation weight once, as DelayHead::readLinearRun
    // does: the per-sample values wherever the delay has few fractional bits (every tempo with a
    // whole number of milliseconds per beat at common rates), else within a rounding step. Everything is inlined into each per-CPU build of process(): stepped by
    // the base build and tested by the FMA build, the smoother's fixed point would differ in
    // the last bit and the block would never rest.
    constexpr int runLength = Drilla::State::Glide::length;

    // Resting: X and Y are constant over the block and the mix sits on its fixed point. Gliding: Y
    // is held over the block and the mix glides towards it in closed form (HeldGlide), a run
    // at a time instead of a step per sample in the chunk logic's chain, as after every reset.
    // Moving: Y changes within the block and the mix steps per sample.
    template <ControlPath path>
    struct Render
    {
        static constexpr bool resting = path == ControlPath::resting;
        static constexpr bool moving = path == ControlPath::moving;

        Render(State& state, const StereoBlock& block, double coefficient, double beat) noexcept
            : s(state), b(block), c(coefficient), beatMs(beat)
        {
        }

        State& s;
        const StereoBlock& b;
        const double c;
        const double beatMs;

        double mix = s.mix, count = s.sampleCount, index = s.chunkIndex;
        bool restart = s.restart != 0.0;

        // Chunk length and repeats change only with X; they are recomputed only then.
        double chunkOf = std::numeric_limits<double>::quiet_NaN();
        double chunk = 0.0, repeats = 0.0;

        double delays[runLength], mixes[runLength];

        [[gnu::always_inline]] void run()
        {
            for (int start = 0; start < b.n; start += runLength)
            {
                const int m = std::min(runLength, b.n - start);
                if constexpr (path == ControlPath::gliding)
                    s.glide.run(mix, b.y[0], mixes, m);
                if (chunkLogic(start, m))
                    spans(start, m);
                else
                    sampleBySample(start, m);
            }
            s.mix = mix;
            s.sampleCount = count;
            s.chunkIndex = index;
            s.restart = restart ? 1.0 : 0.0;
        }

        /** The chunk logic, sample by sample: the replay delay of each sample of the run. Between
            boundaries the count only steps by one and the index stays: those samples skip the
            rest of the logic. Returns whether the run's reads can all come before its writes. */
        [[gnu::always_inline]] bool chunkLogic(int start, int m)
        {
            const double* x = b.x + start;
            bool runs = s.leftLine.reader != s.leftLine.writer; // a line read before its first write clamps to 0
            for (int i = 0; i < m; ++i)
            {
                if (! restart && ! (repeats > 0.0 && repeats <= index) && flushDenormal(index) == index && x[i] == chunkOf)
                {
                    const double d = (double) (int64_t) index * chunk;
                    while (i < m && count + 1.0 < chunk && (resting || x[i] == chunkOf))
                    {
                        stepMix(start, i);
                        count += 1.0; // the count is at least 0: no flush
                        delays[i++] = d;
                    }
                    runs = runs && (d <= 1.0 || d > m);
                    if (i == m)
                        break;
                }
                stepMix(start, i);
                delays[i] = boundary(x[i]);
                runs = runs && (delays[i] <= 1.0 || delays[i] > m);
            }
            return runs;
        }

        [[gnu::always_inline]] void stepMix(int start, int i)
        {
            if constexpr (moving)
                mixes[i] = mix = smooth(mix, b.y[start + i], c);
        }

        /** One sample's full chunk logic, at a chunk boundary or after an X change: its delay. */
        [[gnu::always_inline]] double boundary(double xNow)
        {
            if (xNow != chunkOf)
            {
                chunkOf = xNow;
                chunk = s.sampleRate * 0.001 * chunkLengthMs(roundHalfAway(curve(chunkOf, 1.0, 7.0, 1.0)), beatMs);
                repeats = curve(1.0 - chunkOf, 4.0, 16.0, 1.0);
            }

            double trigger = 0.0;
            if (restart)
                count = 0.0;
            else
            {
                count = flushDenormal(count + 1.0);
                if (chunk > 0.0 && chunk <= count)
                {
                    count -= chunk * std::trunc(count / chunk);
                    trigger = 1.0;
                }
            }

            index = flushDenormal(index + trigger);
            if (repeats > 0.0 && repeats <= index)
                index -= repeats * std::trunc(index / repeats);

            // The count never goes below 0, so trunc(count) > chunk needs count > chunk first;
            // with a chunk above 0 the count is always below it here.
            restart = chunk < count && chunk < std::trunc(count);

            // The index is small and never negative: a conversion truncates it more cheaply than
            // std::trunc.
            return (double) (int64_t) index * chunk;
        }

        [[gnu::always_inline]] double mixAt(int i) const noexcept { return resting ? mix : mixes[i]; }

        /** A replay that reaches into the run: each read after the last write. */
        [[gnu::always_inline]] void sampleBySample(int start, int m)
        {
            for (int i = 0; i < m; ++i)
            {
                const Double2 input = b.input(start + i);
                const Double2 replay = readLinear(s.leftLine, s.rightLine, delays[i]);
                writeAndAdvance(s.leftLine, s.rightLine, input);
                b.output(start + i, input + (replay - input) * splat(mixAt(i)));
            }
        }

        /** Spans of one delay: what readLinear returns once the run's first i inputs are written. */
        [[gnu::always_inline]] void spans(int start, int m)
        {
            const double* inL = b.left + start;
            const double* inR = b.right + start;
            double* outL = b.outLeft + start;
            double* outR = b.outRight + start;
            const DelayHead& left = s.leftLine;
            const DelayHead& right = s.rightLine;
            for (int i = 0; i < m;)
            {
                int end = i + 1;
                while (end < m && delays[end] == delays[i])
                    ++end;

                if (delays[i] > 1.0)
                {
                    // Every read precedes the run: the weight once for the span.
                    const int len = end - i;
                    double replayL[runLength], replayR[runLength];
                    readLinearRun(left, right, delays[i], replayL, replayR, len, i);
                    for (int k = 0; k < len; ++k)
                        outL[i + k] = inL[i + k] + (replayL[k] - inL[i + k]) * mixAt(i + k);
                    for (int k = 0; k < len; ++k)
                        outR[i + k] = inR[i + k] + (replayR[k] - inR[i + k]) * mixAt(i + k);
                }
                else
                    // One sample back: the previous input, weighted 0 against the one not yet written.
                    for (int k = i; k < end; ++k)
                    {
                        const int64_t back = left.reader + k - 1, ahead = left.reader + k;
                        const Double2 x0 = k > 0 ? Double2 { inL[k - 1], inR[k - 1] }
                                                 : Double2 { left.at(back), right.at(back) };
                        const Double2 x1 { left.at(ahead), right.at(ahead) };
                        const Double2 input { inL[k], inR[k] };
                        const Double2 replay = x0 + splat(0.0) * (x1 - x0);
                        storePair(input + (replay - input) * splat(mixAt(k)), outL, outR, k);
                    }
                i = end;
            }
            s.leftLine.writeRun(inL, m);
            s.rightLine.writeRun(inR, m);
        }
    };

    template <ControlPath path>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c, double beatMs)
    {
        Render<path>(s, b, c, beatMs).run();
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* y = block.y;

    // Only Y is smoothed: X held as well decides only whether the block rests.
    switch (pathOf(n, { y }, [&] { return isConstant(block.x, n) && isSettled(mix, y[0], c); }))
    {
        case ControlPath::resting: render<ControlPath::resting>(*this, block, c, beatMs); break;
        case ControlPath::gliding:
            glide.prepare(c);
            render<ControlPath::gliding>(*this, block, c, beatMs);
            break;
        case ControlPath::moving: render<ControlPath::moving>(*this, block, c, beatMs); break;
    }
}

} // namespace Quorvane::Drilla
