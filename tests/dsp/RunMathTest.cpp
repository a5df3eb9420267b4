// The run helpers against what they stand for: the library's tanh, and the per-sample reads made
// in the order read, write, advance.

#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

using namespace Quorvane;
using namespace Quorvane::Runs;

namespace
{

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** Largest absolute difference from std::tanh over a sweep that crosses every segment and octave
    boundary of the approximations, both signs, and the range where tanh rounds to 1. */
template <class Tanh>
double worstTanhError(Tanh&& tanh)
{
    double worst = 0.0;
    for (double x = 1e-6; x < 25.0; x *= 1.0007)
        for (const double v : { x, -x, x + 1e-9, -(x + 1e-9) })
            worst = std::max(worst, std::abs(tanh(v) - std::tanh(v)));
    return worst;
}

double tanhVAt(double v) noexcept
{
    return tanhV(splat4(v))[0];
}

TEST(RunMath, TanhApproximationsStayWithinTheirBounds)
{
    EXPECT_LT(worstTanhError(tanhVAt), 1e-15);
    EXPECT_LT(worstTanhError(tanhFeedback), 7e-11);
}

TEST(RunMath, TanhApproximationsAtTheEdges)
{
    struct Case
    {
        double x, expected;
    };
    const Case cases[] = { { 0.0, 0.0 }, { inf, 1.0 }, { -inf, -1.0 }, { 1e300, 1.0 }, { -1e300, -1.0 },
                           { 19.5, 1.0 }, { 1e-300, 1e-300 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(tanhVAt(c.x), c.expected, 1e-300) << c.x;
        EXPECT_NEAR(tanhFeedback(c.x), c.expected, 1e-300) << c.x;
    }
    EXPECT_TRUE(std::signbit(tanhVAt(-0.0)));
    EXPECT_TRUE(std::signbit(tanhFeedback(-0.0)));
    EXPECT_TRUE(std::isnan(tanhVAt(nan)));
    EXPECT_TRUE(std::isnan(tanhFeedback(nan)));
    EXPECT_TRUE(std::isnan(tanhFeedback(-nan)));

    // Lanes are independent: a NaN beside numbers leaves them alone.
    const Double4 mixed = tanhV(Double4 { nan, 0.5, -inf, -2.0 });
    EXPECT_TRUE(std::isnan(mixed[0]));
    EXPECT_DOUBLE_EQ(mixed[1], std::tanh(0.5));
    EXPECT_EQ(mixed[2], -1.0);
    EXPECT_NEAR(mixed[3], std::tanh(-2.0), 1e-15);
}

TEST(RunMath, TanhRunCoversRunsOfAnyLengthAndNothingPast)
{
    for (const int n : { 0, 1, 3, 4, 5, 31, 32 })
    {
        std::vector<double> v((size_t) n + 4);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.3 * (double) i - 2.0;
        const std::vector<double> before = v;
        tanhRun(v.data(), n);
        for (size_t i = 0; i < v.size(); ++i)
        {
            if (i < (size_t) n)
                EXPECT_NEAR(v[i], std::tanh(before[i]), 1e-15) << n << " " << i;
            else
                EXPECT_EQ(v[i], before[i]) << n << " " << i;
        }
    }
}

/** Two lines written with noise up to a given head position, as a kernel's pair of lines. */
struct LinePair
{
    Delay left, right;
    std::mt19937_64 rng { 5 };

    LinePair(long length, int64_t written)
    {
        left.reset(length);
        right.reset(length);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (int64_t i = 0; i < written; ++i)
            writeAndAdvance(left, right, Double2 { noise(rng), noise(rng) });
    }

    Double2 nextValue()
    {
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        return Double2 { noise(rng), noise(rng) };
    }
};

// Lines of 1024 samples that hold 600; heads just before the end, so that runs cross it, and far
// from it. The taps of a run are worked out at other head positions than per sample, so their
// fractions round differently: 1e-12 allows for that at this line length.
constexpr long lineLength = 600;
constexpr int64_t headPositions[] = { 1024 * 3 + 1000, 1024 * 2 + 300 };
constexpr double tolerance = 1e-12;

TEST(RunMath, CubicRunReadsWhatPerSampleReadsWouldRead)
{
    constexpr int m = runLength;
    for (const int64_t written : headPositions)
        for (const bool held : { false, true })
        {
            LinePair run(lineLength, written), plain(lineLength, written);
            double delays[m];
            for (int k = 0; k < m; ++k)
                delays[k] = held ? 40.25 : 40.0 + 0.37 * k + 5.0 * std::sin(k); // all at least m + 3

            double gotLeft[m], gotRight[m];
            if (held)
                readCubicRun(run.left, run.right, delays[0], gotLeft, gotRight, m);
            else
                readCubicRun(run.left, run.right, delays, gotLeft, gotRight, m);

            for (int k = 0; k < m; ++k)
            {
                const Double2 want = readCubic(plain.left, plain.right, delays[k]);
                writeAndAdvance(plain.left, plain.right, plain.nextValue());
                EXPECT_NEAR(gotLeft[k], want[0], tolerance) << written << " " << held << " " << k;
                EXPECT_NEAR(gotRight[k], want[1], tolerance) << written << " " << held << " " << k;
            }
        }
}

TEST(RunMath, LinearRunAfterTheWritesReadsWhatPerSampleReadsWouldRead)
{
    constexpr int m = runLength;
    for (const int64_t written : headPositions)
    {
        LinePair run(lineLength, written), plain(lineLength, written);
        // Taps inside the run itself, at whole samples, below 1 (clamped) and beyond the line.
        double taps[m];
        for (int k = 0; k < m; ++k)
            taps[k] = k % 4 == 0 ? 0.25 : (k % 4 == 1 ? (double) k : (k % 4 == 2 ? 2000.0 : 1.5 + 7.3 * k));

        Double2 values[m];
        for (int k = 0; k < m; ++k)
            values[k] = run.nextValue();
        const DelayHead left = run.left.head(), right = run.right.head();
        for (int k = 0; k < m; ++k)
            writeAndAdvance(run.left, run.right, values[k]);
        double gotLeft[m], gotRight[m];
        readLinearRunAfterWrites(left, right, taps, gotLeft, gotRight, m);

        for (int k = 0; k < m; ++k)
        {
            const Double2 want = readLinear(plain.left, plain.right, taps[k]);
            writeAndAdvance(plain.left, plain.right, values[k]);
            EXPECT_NEAR(gotLeft[k], want[0], tolerance) << written << " " << k;
            EXPECT_NEAR(gotRight[k], want[1], tolerance) << written << " " << k;
        }
    }
}

} // namespace
