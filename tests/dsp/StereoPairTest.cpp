#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/TwoHeadShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Quorvane;

namespace
{
TEST(StereoPair, PairedReadsEqualSingleReads)
{
    // Two lines moving together, checked from the very first sample (shorter bounds) on, at
    // delays below the bounds, between samples, whole, and beyond the line.
    Delay left, right;
    left.reset(100);
    right.reset(100);
    const double delays[] = { 0.0, 0.5, 1.0, 1.7, 2.0, 2.25, 10.0, 57.3, 100.0, 1e9 };
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int sample = 0; sample < 300; ++sample)
    {
        for (double d : delays)
        {
            const Double2 linear = readLinear(left, right, d);
            const Double2 cubic = readCubic(left, right, d);
            ASSERT_EQ(linear[0], left.readLinear(d)) << d << " at " << sample;
            ASSERT_EQ(linear[1], right.readLinear(d)) << d << " at " << sample;
            ASSERT_EQ(cubic[0], left.readCubic(d)) << d << " at " << sample;
            ASSERT_EQ(cubic[1], right.readCubic(d)) << d << " at " << sample;
        }
        writeAndAdvance(left, right, Double2 { noise(rng), noise(rng) });
    }
}
TEST(StereoPair, ReadsAheadSeeWhatTheLaterReadsSee)
{
    // A chunk of 8 samples at delays of at least 8 + 3: reads made before the chunk equal the
    // reads made in turn, and readsPrecedeChunk says so; one delay shorter and it does not.
    Delay left, right;
    left.reset(1000);
    right.reset(1000);
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int i = 0; i < 1500; ++i)
        writeAndAdvance(left, right, Double2 { noise(rng), noise(rng) });

    const double delays[8] = { 11.0, 11.5, 12.25, 40.0, 999.9, 11.0, 300.0, 11.01 };
    EXPECT_TRUE(readsPrecedeChunk(delays, 8));
    const double tooShort[8] = { 11.0, 11.5, 10.99, 40.0, 999.9, 11.0, 300.0, 11.01 };
    EXPECT_FALSE(readsPrecedeChunk(tooShort, 8));

    Double2 early[8];
    for (int k = 0; k < 8; ++k)
        early[k] = readCubic(left, right, delays[k], k);
    for (int k = 0; k < 8; ++k)
    {
        const Double2 now = readCubic(left, right, delays[k]);
        EXPECT_EQ(early[k][0], now[0]) << k;
        EXPECT_EQ(early[k][1], now[1]) << k;
        writeAndAdvance(left, right, Double2 { noise(rng), noise(rng) });
    }
}
} // namespace

namespace
{
TEST(TwoHeadShifter, HalfSineMatchesTheLibrary)
{
    // Relative error against std::sin(3.1415926535898 p) over [0, 1], next to 0, 1/2 and 1 too.
    std::vector<double> phases { 0.0, 1e-300, 1e-17, 0.25, 0.5, 0.5 - 1e-16, 0.5 + 1e-16, 0.75,
                                 1.0 - 1.1102230246251565e-16, 1.0 };
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i)
        phases.push_back(i % 2 == 0 ? i / 200000.0 : unit(rng));

    double worst = 0.0, worstAt = 0.0;
    for (size_t i = 0; i + 1 < phases.size(); i += 2)
    {
        const Double2 got = TwoHeadShifter::halfSine(Double2 { phases[i], phases[i + 1] });
        for (size_t lane = 0; lane < 2; ++lane)
        {
            const double want = std::sin(3.1415926535898 * phases[i + lane]);
            const double e = got[lane] == want ? 0.0 : std::abs(got[lane] - want) / std::abs(want);
            if (e > worst)
            {
                worst = e;
                worstAt = phases[i + lane];
            }
        }
    }
    EXPECT_LT(worst, 1e-14) << "at " << worstAt;
}
} // namespace
