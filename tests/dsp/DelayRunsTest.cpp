// The shortcuts kernels take through the runtime must give what the per-sample operations give.

#include "dsp/KernelRuntime.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Quorvane;

namespace
{

/** Writes n distinct values so that every read position is recognisable. */
void fillDistinct(DelayHead& d, int n, double offset = 0.0)
{
    for (int i = 0; i < n; ++i)
    {
        // Value i is offset + 1 + i / 1000, so after 700 writes the newest value is offset +
        // 1.699.
        d.write(offset + 1.0 + i * 0.001);
        d.advance();
    }
}

TEST(DelayRuns, ReadTapEqualsReadStepForEveryWholeDelay)
{
    Delay d;
    d.reset(277);
    // Fresh line (heads equal, lower bound 0) and running lines before and after the wrap.
    for (int written : { 0, 1, 300, 511, 700 })
    {
        d.reset(277);
        fillDistinct(d, written);
        // Taps 278 to 280 reach past the 277 the line was reset to, so reads beyond the reset
        // length are compared too.
        for (int64_t tap = 1; tap <= 280; ++tap)
            ASSERT_EQ(d.readTap(tap), d.readStep((double) tap)) << written << " written, tap " << tap;
    }
}

TEST(DelayRuns, RunsEqualSampleBySampleReadsWritesAndAdvances)
{
    struct Case
    {
        long length;
        int64_t tap;
        double linearDelay;
        int run;
        int alreadyWritten; // places the run before, across and after the wrap
    };
    const Case cases[] = {
        { 107, 107, 70.25, 64, 10 },  // a short line: the run writes where later samples read
        { 107, 107, 70.25, 64, 100 }, // run crosses the wrap
        { 4453, 4453, 480.0, 64, 8150 },
        { 4453, 121, 220.5, 37, 8190 },
        { 277, 200, 65.0, 64, 0 },
        { 277, 277, 100.0, 1, 511 },
    };

    for (const auto& c : cases)
    {
        Delay plain, runs;
        plain.reset(c.length);
        runs.reset(c.length);
        fillDistinct(plain, c.alreadyWritten);
        fillDistinct(runs, c.alreadyWritten);

        std::vector<double> input((size_t) c.run);
        for (int i = 0; i < c.run; ++i)
            input[(size_t) i] = -1.0 - i;

        // This is the reference: read at the current head, then write and advance, one sample at a
        // time, with no run shortcut.
        std::vector<double> stepReads, linearReads;
        for (int i = 0; i < c.run; ++i)
        {
            stepReads.push_back(plain.readStep((double) c.tap));
            linearReads.push_back(plain.readLinear(c.linearDelay));
            plain.write(input[(size_t) i]);
            plain.advance();
        }

        std::vector<double> scratch((size_t) c.run), linear((size_t) c.run);
        // The run version does every read before any write, while the reference interleaves them.
        // The assertions below require both orders to give the same values. The test reads through
        // the returned pointer rather than through scratch.
        const double* taps = runs.readRun(c.tap, scratch.data(), c.run);
        runs.readLinearRun(c.linearDelay, linear.data(), c.run);
        for (int i = 0; i < c.run; ++i)
        {
            ASSERT_EQ(taps[i], stepReads[(size_t) i]) << c.length << "/" << c.tap << " at " << i;
            ASSERT_EQ(linear[(size_t) i], linearReads[(size_t) i]) << c.length << "/" << c.linearDelay << " at " << i;
        }

        std::vector<double> slotScratch((size_t) c.run);
        // runSlot gives the place where the block is to be written, the input is copied there, and
        // writeRun commits it. After that, both heads and every memory cell must equal the
        // reference's bit for bit.
        double* slot = runs.runSlot(slotScratch.data(), c.run);
        std::copy(input.begin(), input.end(), slot);
        runs.writeRun(slot, c.run);

        EXPECT_EQ(runs.reader, plain.reader);
        EXPECT_EQ(runs.writer, plain.writer);
        for (int64_t i = 0; i < plain.size; ++i)
            ASSERT_EQ(runs.memory[i], plain.memory[i]) << i;
    }
}

TEST(DelayRuns, PerSampleDelaysFollowTheWalkingHead)
{
    Delay plain, runs;
    plain.reset(688);
    runs.reset(688);
    fillDistinct(plain, 1000);
    fillDistinct(runs, 1000);

    constexpr int m = 64;
    double delays[m], got[m];
    for (int i = 0; i < m; ++i)
        delays[i] = 672.0 + 16.0 * std::sin(i * 0.3); // within 656..688, never past maxDelay
    // This overload reads each element at its own delay from a head that moves one sample per
    // element. The reference mimics that by writing zeros and advancing after each read.
    runs.readLinearRun(delays, got, m);
    for (int i = 0; i < m; ++i)
    {
        ASSERT_EQ(got[i], plain.readLinear(delays[i])) << i;
        plain.write(0.0);
        plain.advance();
    }
}

TEST(DelayRuns, HeadCopiedIntoALocalAndStoredBack)
{
    Delay direct, viaHead;
    direct.reset(300);
    viaHead.reset(300);
    fillDistinct(direct, 700);

    // h is a local copy of the reader, the writer and the dirty mark. Writes through it reach the
    // shared memory, and setHead stores the moved head back.
    DelayHead h = viaHead.head();
    fillDistinct(h, 700);
    viaHead.setHead(h);

    EXPECT_EQ(viaHead.reader, direct.reader);
    EXPECT_EQ(viaHead.writer, direct.writer);
    EXPECT_EQ(viaHead.readStep(123.0), direct.readStep(123.0));

    // The dirty mark came back with the head: the next reset clears what was written.
    viaHead.reset(300);
    for (int64_t i = 0; i < viaHead.size; ++i)
        ASSERT_EQ(viaHead.memory[i], 0.0);
}

TEST(CosineOscillator, FastValueWithinRoundingOfTheDividedFraction)
{
    CosineTable table;
    double worst = 0.0;
    // The indices include both ends, 0 and 16383, and the fraction covers all 18 low bits up to
    // 0x3FFFF. Every fraction is checked at these five table positions, and the phase still fits
    // in 32 bits.
    for (uint32_t index : { 0u, 1u, 4095u, 8192u, 16383u })
        for (uint32_t fraction = 0; fraction <= 0x3FFFFu; ++fraction)
        {
            const uint32_t phase = (index << 18) | fraction;
            worst = std::max(worst, std::abs(table.fastValue(phase) - table.value(phase)));
        }
    EXPECT_LT(worst, 1e-18);
    EXPECT_EQ(table.fastValue(0), 1.0);
}

TEST(ScalarOperations, FlushOverArraysMatchesFlushDenormal)
{
    // The inputs are zeros of both signs, the smallest subnormal, normals from 2^-1022 to 2^-1020,
    // a plain value, infinity and NaN.
    const double values[] = { 0.0,
                              -0.0,
                              std::numeric_limits<double>::denorm_min(),
                              -std::ldexp(1.0, -1022),
                              std::ldexp(1.0, -1021) * 0.999,
                              std::ldexp(1.0, -1021),
                              -std::ldexp(1.0, -1020),
                              0.5,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() };
    double flushed[std::size(values)];
    std::copy(std::begin(values), std::end(values), flushed);
    flushDenormals(flushed, (int) std::size(values));
    for (size_t i = 0; i < std::size(values); ++i)
    {
        const double expected = flushDenormal(values[i]);
        // memcmp is used rather than ==, because it tells -0.0 from 0.0 and lets a NaN equal
        // itself. The array version must therefore match every bit, sign included.
        EXPECT_EQ(std::memcmp(&flushed[i], &expected, sizeof(double)), 0) << values[i];
    }
}

TEST(ScalarOperations, HeldAndSettledControls)
{
    const double held[] = { 0.5, 0.5, 0.5 };
    const double moving[] = { 0.5, 0.5, 0.25 };
    const double signedZeros[] = { 0.0, -0.0 };
    EXPECT_TRUE(isConstant(held, 3));
    EXPECT_TRUE(isConstant(moving, 2));
    EXPECT_FALSE(isConstant(moving, 3));
    EXPECT_FALSE(isConstant(signedZeros, 2)); // only costs the shortcut
    // A count of 0 counts as constant.
    EXPECT_TRUE(isConstant(moving, 0));

    // A smoother is settled once a step leaves it where it is; from 0 that takes a while.
    const double c = slideCoefficient(60.0, 48000.0);
    double y = 0.0;
    EXPECT_FALSE(isSettled(y, 0.7, c));
    int steps = 0;
    // The step cap stops a smoother that never settles from hanging the test; hitting the cap
    // fails the next check.
    while (! isSettled(y, 0.7, c) && steps < 10000000)
    {
        y = smooth(y, 0.7, c);
        ++steps;
    }
    EXPECT_LT(steps, 10000000);
    EXPECT_NEAR(y, 0.7, 1e-12);
    EXPECT_EQ(smooth(y, 0.7, c), y);
    // A NaN target must never read as settled.
    EXPECT_FALSE(isSettled(y, std::nan(""), c));
}

} // namespace
