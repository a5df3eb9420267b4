#include "dsp/StereoPair.h"

#include <gtest/gtest.h>

#include <random>

using namespace Quorvane;

namespace
{
TEST(StereoPair, PairedReadsEqualSingleReads)
{
    // Two lines moving together, checked from the very first sample (shorter bounds) on, at
    // delays below the bounds, between samples, whole, and beyond the line.
    Delay left, right;
    left.reset("l", 100);
    right.reset("r", 100);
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
    left.reset("l", 1000);
    right.reset("r", 1000);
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
