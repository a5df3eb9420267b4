/*
 * Tests the delay line's sizing, reads and memory handling, the cosine table and its phase
 * helpers, and the scalar helpers for folding, wrapping, guarding, curves and tempo. Each test
 * builds its own objects. The delay tests follow the order reset, then write and advance, then
 * read: reads are measured from the heads that these calls leave behind.
 */
#include "dsp/KernelRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace Quorvane;

namespace
{

TEST(Delay, SizeIsNextPowerOfTwoWithMinimumTwo)
{
    // The size is the smallest power of two that is at least the request and at least 2, so
    // wrapMask = size - 1 can replace a modulo. For example, 277 gives 512 and 3 gives 4. maxDelay
    // keeps the raw request.
    const std::pair<long, int64_t> cases[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 4, 4 }, { 5, 8 },
                                               { 277, 512 }, { 200000, 262144 }, { 400000, 524288 },
                                               { 800000, 1048576 } };
    for (const auto& [request, size] : cases)
    {
        Delay d;
        d.reset(request);
        ASSERT_TRUE(d.isValid());
        EXPECT_EQ(d.size, size) << request;
        EXPECT_EQ(d.wrapMask, size - 1);
        EXPECT_EQ(d.maxDelay, request);
    }
}

TEST(Delay, HugeRequestIsCappedWithoutWritingToTheHostsStreams)
{
    Delay d;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // 40000000 would round up to 2^26; the size stops at 2^25 = 33554432, and nothing may be
    // printed along the way.
    d.reset(40000000);
    // The streams are flushed before the captures are read, so that any buffered output is
    // counted.
    std::fflush(stdout);
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(d.size, 33554432);
}

/** Writes 1, 2, 3, ... n into a fresh line, reading nothing. */
void fill(Delay& d, int n)
{
    // Each value is written and then the heads advance, so after n calls the most recent slot
    // holds n.
    for (int i = 1; i <= n; ++i)
    {
        d.write((double) i);
        d.advance();
    }
}

TEST(Delay, ReadsReachBackAsDefined)
{
    Delay d;
    d.reset(64);
    fill(d, 40); // last written value is 40, "k samples earlier" is 40 - k + 1

    struct Case { const char* what; double got; double expected; };
    // All reads are taken from the same state, after 40 writes. readLinear(2.5) lies halfway
    // between delay 2 (39) and delay 3 (38), giving 38.5. A read past maxDelay equals a read at
    // 64, so long delays are clamped to maxDelay.
    const Case cases[] = {
        { "readLinear(1)", d.readLinear(1.0), 40.0 },
        { "readLinear(0) clamps to 1", d.readLinear(0.0), 40.0 },
        { "readLinear(2.5)", d.readLinear(2.5), 38.5 },
        { "readStep(1)", d.readStep(1.0), 40.0 },
        { "readStep(3)", d.readStep(3.0), 38.0 },
        { "readCubic(2)", d.readCubic(2.0), 40.0 },
        { "readCubic(0.5) clamps to 2", d.readCubic(0.5), 40.0 },
        { "readCubic(10) is 9 back", d.readCubic(10.0), 32.0 },
        { "readLinear beyond maxDelay", d.readLinear(1000.0), d.readLinear(64.0) },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

TEST(Delay, ReadStepOfLineLengthReadsThatFarBack)
{
    Delay d;
    d.reset(277);
    fill(d, 600);
    // 600 - 277 + 1 = 324; a 512-slot line still holds that sample after 600 writes.
    EXPECT_DOUBLE_EQ(d.readStep(277.0), 600.0 - 277.0 + 1.0);
}

TEST(Delay, FirstSampleAfterResetReadsWithShorterBounds)
{
    // Heads are equal right after a reset, so the lower bounds are 0 (linear, step) and 1 (cubic):
    // in the first sample a zero-delay read sees the slot about to be written.
    Delay d;
    d.reset(16);
    // Right after a reset the reader and writer both sit on slot 0, so a value placed there
    // directly is what a zero-delay read returns.
    d.memory[0] = 7.0;
    EXPECT_DOUBLE_EQ(d.readLinear(0.0), 7.0);
    EXPECT_DOUBLE_EQ(d.readStep(0.0), 7.0);
    d.write(5.0);
    d.advance();
    EXPECT_DOUBLE_EQ(d.readLinear(0.0), 5.0); // bound 1 once the heads differ
}

TEST(Delay, SecondResetZeroesWithoutReallocating)
{
    Delay d;
    d.reset(100);
    double* memory = d.memory;
    fill(d, 90);
    // The first reset chose 128 slots for a request of 100. A larger request later keeps those 128
    // slots and that pointer, and only zeroes the heads and memory.
    d.reset(100000); // the size never changes after the first reset
    EXPECT_EQ(d.memory, memory);
    EXPECT_EQ(d.size, 128);
    EXPECT_EQ(d.reader, 0);
    EXPECT_EQ(d.writer, 0);
    for (int64_t i = 0; i < d.size; ++i)
        ASSERT_EQ(d.memory[i], 0.0);
}

TEST(Delay, MemoryBecomesResidentOnlyWhereWrittenAndResetReleasesIt)
{
    const long page = sysconf(_SC_PAGESIZE);
    auto residentPages = [page](const Delay& d) {
        const size_t bytes = (size_t) d.size * sizeof(double);
        // mincore fills one byte per page, bit 0 set when the page is resident; the byte count is
        // rounded up to whole pages.
        std::vector<unsigned char> flags((bytes + (size_t) page - 1) / (size_t) page);
        EXPECT_EQ(mincore(d.memory, bytes, flags.data()), 0);
        return std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return (f & 1) != 0; });
    };

    Delay d;
    // 2^20 doubles fill 2048 pages of 4096 bytes, so writing them all leaves well over 1000 pages
    // resident.
    d.reset(1 << 20); // 8 MB
    EXPECT_EQ(residentPages(d), 0);
    fill(d, 1 << 20);
    EXPECT_GT(residentPages(d), 1000);
    d.reset(1 << 20);
    EXPECT_EQ(residentPages(d), 0);
    // After the release, reads see zeros.
    EXPECT_EQ(d.readStep(1), 0.0);
}

TEST(CosineOscillator, TableAndPhase)
{
    CosineTable table;
    ASSERT_TRUE(table.isValid());
    EXPECT_DOUBLE_EQ(table.value(0), 1.0);
    // 1u << 30 is a quarter of the 32-bit phase and lands on entry 4096. That makes 16384 entries
    // per turn and 2^18 phase steps per entry.
    EXPECT_DOUBLE_EQ(table.value(1u << 30), table.samples[4096]);
    EXPECT_NEAR(table.value(1u << 30), 0.0, 1e-15);
    EXPECT_NEAR(table.value(1u << 31), -1.0, 1e-15);
    // The fraction's divisor is 262143: the last sub-step reaches the next entry exactly.
    EXPECT_DOUBLE_EQ(table.value(0x3FFFFu), table.samples[1]);

    // A full turn wraps back to phase 0.
    EXPECT_EQ(phaseFromFraction(1.0), 0u);
    EXPECT_EQ(phaseFromFraction(0.25), 1u << 30);
    const double k = 4294967296.0 / 48000.0;
    EXPECT_EQ(phaseIncrement(1000.0, k), (uint32_t) (int64_t) (1000.0 * k));
    // The product is truncated through int64_t and then cast to uint32_t, so negative frequencies
    // wrap instead of saturating.
    EXPECT_EQ(phaseIncrement(-1000.0, k), (uint32_t) (int64_t) (-1000.0 * k)); // wraps modulo 2^32
}

TEST(ScalarOperations, FoldAndWrap)
{
    // foldUnit reflects at ±1 until the value is inside. For example, 3.5 reflects at 1 to -1.5,
    // then at -1 to -0.5. wrapUnit keeps the fraction in [0, 1): -2.5 gives 0.5.
    const std::pair<double, double> folds[] = { { 0.3, 0.3 }, { 1.0, 1.0 }, { -1.0, -1.0 }, { 1.2, 0.8 },
                                                { -1.2, -0.8 }, { 3.5, -0.5 }, { -3.5, 0.5 }, { 5.0, 1.0 } };
    for (const auto& [in, out] : folds)
        EXPECT_NEAR(foldUnit(in), out, 1e-12) << in;

    const std::pair<double, double> wraps[] = { { 0.0, 0.0 }, { 0.75, 0.75 }, { 1.0, 0.0 }, { 1.25, 0.25 },
                                                { -0.25, 0.75 }, { -2.5, 0.5 } };
    for (const auto& [in, out] : wraps)
        EXPECT_NEAR(wrapUnit(in), out, 1e-12) << in;
}

TEST(ScalarOperations, GuardsAndConversions)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(flushDenormal(tiny), 0.0);
    // 2^-1022 is the smallest normal double, and it is flushed as well; 2^-1020 survives.
    EXPECT_EQ(flushDenormal(std::ldexp(1.0, -1022)), 0.0); // exponent field 1
    EXPECT_EQ(flushDenormal(std::ldexp(1.0, -1020)), std::ldexp(1.0, -1020));
    EXPECT_EQ(flushDenormal(-0.5), -0.5);

    EXPECT_EQ(safeDivide(1.0, 0.0), 0.0);
    EXPECT_EQ(safeDivide(6.0, 3.0), 2.0);
    EXPECT_TRUE(std::isnan(safeDivide(1.0, std::nan(""))));

    EXPECT_EQ(clampValue(-1.0, 0.0, 1.0), 0.0);
    EXPECT_EQ(clampValue(2.0, 0.0, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(clampValue(std::nan(""), 0.0, 1.0)));

    // The curve is lo + (hi - lo) * x^power. Here 2 + 2 * 0.5^2 = 2.5, and 0 + 1 * 0.25^0.5 = 0.5.
    EXPECT_DOUBLE_EQ(curve(0.5, 2.0, 4.0, 2.0), 2.5);
    EXPECT_DOUBLE_EQ(curve(0.25, 0.0, 1.0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(curve(-0.25, 3.0, 5.0, 0.5), 3.0); // non-finite power falls back to lo
    EXPECT_DOUBLE_EQ(curve(0.5, 0.0, 1.5, 1.5), 1.5 * std::pow(0.5, 1.5));

    // 60 ms at 48 kHz is 2880 samples, so the step is 1/2880. A time of 0 gives 1, which means an
    // immediate jump.
    EXPECT_DOUBLE_EQ(slideCoefficient(60.0, 48000.0), 1.0 / 2880.0);
    EXPECT_DOUBLE_EQ(slideCoefficient(0.0, 48000.0), 1.0);
    EXPECT_NEAR(noteToHz(69.0), 440.0, 1e-12);
    EXPECT_NEAR(noteToHz(81.0), 880.0, 1e-4);
    EXPECT_NEAR(dbToGain(-6.0), 0.501187, 1e-6);
    EXPECT_EQ(sign(-2.0), -1.0);
    EXPECT_EQ(sign(0.0), 0.0);
    EXPECT_EQ(roundHalfAway(2.5), 3.0);
    EXPECT_EQ(roundHalfAway(-2.5), -3.0);
}

TEST(ScalarOperations, TempoDivisions)
{
    const double beat = beatLengthMs(120.0);
    EXPECT_DOUBLE_EQ(beat, 500.0);
    EXPECT_DOUBLE_EQ(beatLengthMs(0.0), 60000.0); // tempo below 1 counts as 1
    // At 500 ms per beat, 9 is one beat and 10 is two. 11 and 12 both give 2000. Going down, 8
    // gives 375, and from 7 down each step halves: 250, 187.5, 125, 62.5 and on. Divisions of 0 or
    // below give 0.
    const std::pair<double, double> rows[] = { { 12, 2000 }, { 11, 2000 }, { 10, 1000 }, { 9, 500 }, { 8, 375 },
                                               { 7, 250 },   { 6, 187.5 }, { 5, 125 },  { 4, 62.5 }, { 3, 31.25 },
                                               { 2, 15.625 }, { 1, 7.8125 }, { 0, 0 },  { -3, 0 } };
    for (const auto& [k, ms] : rows)
        EXPECT_DOUBLE_EQ(tempoDivisionMs(k, beat), ms) << k;
}

} // namespace
