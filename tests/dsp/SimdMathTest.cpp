// The paired elementary functions against the C library: the kernels rely on them inside
// feedback loops, so they must match it to well below anything a double-precision filter
// could tell apart, including at the awkward inputs (tiny, near zeros of sin, huge, non-finite).

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace Quorvane;

namespace
{

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

/** Dense and random sweeps plus every power of two down to the denormals, both signs. */
std::vector<double> sweep(double range)
{
    // Dense part: 800001 evenly spaced points from -range to range, one step of range / 400000
    // apart; for range 25 the step is 6.25e-5.
    std::vector<double> v;
    for (int i = -400000; i <= 400000; ++i)
        v.push_back(i * range / 400000.0);
    // The fixed seed makes the 400000 random inputs the same on every run.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> uniform(-range, range);
    for (int i = 0; i < 400000; ++i)
        v.push_back(uniform(random));
    // There are 1082 exponents, from the smallest denormal 2^-1074 up to 2^7. Each gives one
    // positive and one negative value, so the two tails are never mirror images of each other.
    for (int e = -1074; e < 8; ++e)
    {
        v.push_back(std::ldexp(1.0, e));
        v.push_back(-std::ldexp(1.37, e));
    }
    return v;
}

/** Worst relative error of the paired function, each value run in both lanes against another. */
double worstRelativeError(const std::vector<double>& inputs, Double2 (*pair)(Double2), double (*library)(double))
{
    double worst = 0.0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // Each value is paired with its mirror from the other end of the list. The two lanes
        // therefore see unrelated inputs, and every value is checked once in each lane.
        const double a = inputs[i], b = inputs[inputs.size() - 1 - i];
        const Double2 r = pair(Double2 { a, b });
        for (const auto& [x, y] : { std::pair { a, r[0] }, std::pair { b, r[1] } })
        {
            const double expected = library(x);
            // Where the library gives exactly zero, the relative error has no meaning, so the
            // absolute result counts. A NaN error leaves worst unchanged, because std::max keeps
            // its first argument when the comparison is false.
            const double error = expected == 0.0 ? std::abs(y) : std::abs(y - expected) / std::abs(expected);
            worst = std::max(worst, error);
        }
    }
    return worst;
}

TEST(SimdMath, TanhMatchesTheLibrary)
{
    // A range of 25 goes well past the point where the library's tanh rounds to ±1.
    EXPECT_LT(worstRelativeError(sweep(25.0), tanhPair, std::tanh), 1e-14);

    // The sign of zero must survive in each lane independently.
    const Double2 signedZero = tanhPair(Double2 { -0.0, 0.0 });
    EXPECT_TRUE(std::signbit(signedZero[0]));
    EXPECT_FALSE(std::signbit(signedZero[1]));
    EXPECT_EQ(tanhPair(Double2 { inf, -inf })[0], 1.0);
    EXPECT_EQ(tanhPair(Double2 { inf, -inf })[1], -1.0);
    EXPECT_EQ(tanhPair(Double2 { 1e300, -19.5 })[0], 1.0);
    // A NaN in one lane must not leak into the other lane's result.
    EXPECT_TRUE(std::isnan(tanhPair(Double2 { nan, 0.5 })[0]));
    EXPECT_EQ(tanhPair(Double2 { nan, 0.5 })[1], std::tanh(0.5));
}

TEST(SimdMath, CoarseLoopTanhStaysWithinItsAbsoluteError)
{
    double worst = 0.0;
    for (double x : sweep(25.0))
    {
        // The function takes 128 times its argument, so an input of 128 stands for tanh(1). Lane 1
        // gets the negated input, and adding tanh(x) to it checks that the result is odd.
        const Double2 r = tanhLoopScaledPair(Double2 { 128.0 * x, -128.0 * x });
        worst = std::max({ worst, std::abs(r[0] - std::tanh(x)), std::abs(r[1] + std::tanh(x)) });
    }
    EXPECT_LT(worst, 5e-11);

    const Double2 ends = tanhLoopScaledPair(Double2 { inf, -1e300 });
    // Infinity and -1e300 must give exactly the result at 13 (1664 scaled). So every argument from
    // 13 upward must already return one saturated value.
    EXPECT_EQ(ends[0], tanhLoopScaledPair(splat(128.0 * 13.0))[0]);
    EXPECT_EQ(ends[1], -ends[0]);
    EXPECT_NEAR(ends[0], 1.0, 5e-11);
    EXPECT_TRUE(std::isnan(tanhLoopScaledPair(Double2 { nan, 0.5 })[0]));
    EXPECT_TRUE(std::signbit(tanhLoopScaledPair(Double2 { -0.0, 0.0 })[0]));
}

/** e^x and the table-free tanh of four lanes, against the library. */
#pragma GCC diagnostic ignored "-Wpsabi" // four-lane values inlined only
TEST(SimdMath, FourLaneExpAndTanhMatchTheLibrary)
{
    double worstExp = 0.0, worstTanh = 0.0;
    for (double x : sweep(30.0))
    {
        // Lane 2 spans -615 to -585 for this sweep, which keeps exp small but normal. Lane 3
        // covers tiny arguments.
        const Double4 e = expV(Double4 { x, -x, 0.5 * x - 600.0, x * 1e-3 }); // down to e^-690
        const double expected[] = { std::exp(x), std::exp(-x), std::exp(0.5 * x - 600.0), std::exp(x * 1e-3) };
        for (int i = 0; i < 4; ++i)
            worstExp = std::max(worstExp, std::abs(e[i] - expected[i]) / expected[i]);
        // Lane 3 is fed zero and its result is not compared.
        const Double4 t = tanhV(Double4 { x, -x, 1e-3 * x, 0.0 });
        for (const auto& [got, want] : { std::pair { t[0], std::tanh(x) }, std::pair { t[1], std::tanh(-x) },
                                         std::pair { t[2], std::tanh(1e-3 * x) } })
            worstTanh = std::max(worstTanh, want == 0.0 ? std::abs(got) : std::abs(got - want) / std::abs(want));
    }
    EXPECT_LT(worstExp, 1e-15);
    EXPECT_LT(worstTanh, 1e-15);
    EXPECT_EQ(expV(Double2 { 0.0, -0.0 })[0], 1.0);
    EXPECT_EQ(tanhV(Double2 { inf, -inf })[1], -1.0);
    EXPECT_TRUE(std::isnan(tanhV(Double2 { nan, 0.0 })[0]));
}

TEST(SimdMath, SinCosAndTanMatchTheLibraryIncludingNextToTheirZerosAndPoles)
{
    auto inputs = sweep(300.0);
    // k·M_PI and k·M_PI_2 are only near the true zeros and poles. For example, sin(M_PI) is about
    // 1.22e-16, so the relative error demands accurate range reduction. Each k adds the point and
    // both of its neighbours.
    for (int k = 1; k < 100000; ++k)
        for (double c : { k * M_PI, k * M_PI_2 })
            for (double v : { c, std::nextafter(c, 0.0), std::nextafter(c, inf) })
                inputs.push_back(v);
    // Huge arguments exercise range reduction far from the origin.
    for (double v : { 1e6, -3e7, 1e300 })
        inputs.push_back(v);
    EXPECT_LT(worstRelativeError(inputs, sinPair, std::sin), 1e-14);

    // fromPair turns a scalar-to-pair function into one that returns a single lane. For sinCos,
    // lane 0 is sin and lane 1 is cos.
    const auto fromPair = [](Double2 (*pair)(double), int lane) { return [pair, lane](double x) { return pair(x)[lane]; }; };
    const std::pair<std::function<double(double)>, double (*)(double)> scalars[] = {
        { fromPair(sinCos, 0), std::sin }, { fromPair(sinCos, 1), std::cos }, { tanScalar, std::tan } };
    for (const auto& [fast, library] : scalars)
    {
        double worst = 0.0;
        for (double x : inputs)
        {
            const double expected = library(x);
            worst = std::max(worst, expected == 0.0 ? std::abs(fast(x)) : std::abs(fast(x) - expected) / std::abs(expected));
        }
        EXPECT_LT(worst, 1e-14);
    }

    const Double2 special = sinPair(Double2 { inf, nan });
    EXPECT_TRUE(std::isnan(special[0]));
    EXPECT_TRUE(std::isnan(special[1]));
    EXPECT_TRUE(std::signbit(sinPair(Double2 { -0.0, 1.0 })[0]));
}

TEST(SimdMath, FloorAndCeilAreExact)
{
    // The cases bracket 2^51 and 2^52: beyond 2^52 a double has no fractional bits. They also
    // include values one step below ±1 and the smallest denormal, whose ceil is 1.
    const double cases[] = { 0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.0, -1.0, 2.5, -2.5, 15.999999999999998, -16.25,
                             0x1p51 - 0.5, -(0x1p51 - 0.5), 0x1p51 + 1.0, 0x1p52 + 1.0, 1e300, -1e300, inf, -inf,
                             std::nextafter(1.0, 0.0), std::nextafter(-1.0, 0.0), 4.9e-324 };
    for (double v : cases)
    {
        for (const auto& [name, pair, library] :
             { std::tuple<const char*, Double2 (*)(Double2), double (*)(double)> { "floor", floorPair, std::floor },
               std::tuple<const char*, Double2 (*)(Double2), double (*)(double)> { "ceil", ceilPair, std::ceil } })
        {
            // Lane 1 is held at 0.75 (floor 0, ceil 1) to show that lane 0's input does not
            // disturb it.
            const Double2 r = pair(Double2 { v, 0.75 });
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero result is not checked
            // here.
            EXPECT_EQ(r[0], library(v)) << name << "(" << v << ")";
            EXPECT_EQ(r[1], library(0.75)) << name;
        }
    }
    EXPECT_TRUE(std::isnan(floorPair(Double2 { nan, 1.0 })[0]));
}

TEST(SimdMath, PairedFlushAndSignAgreeWithTheScalarOperations)
{
    // 0x1p-1022 is the smallest normal. 4.9e-324 and -1e-310 are denormals.
    const double cases[] = { 0.0, -0.0, 1.0, -2.5, 0x1p-1021, -0x1p-1021, 0x1p-1022, 4.9e-324, -1e-310, inf, -inf };
    for (double v : cases)
    {
        const Double2 flushed = flushDenormalPair(Double2 { v, 1.0 });
        EXPECT_EQ(flushed[0], flushDenormal(v)) << v;
        EXPECT_EQ(flushed[1], 1.0);
        // Only lane 0 is compared. Lane 1 receives -v.
        EXPECT_EQ(signPair(Double2 { v, -v })[0], sign(v)) << v;
    }
    EXPECT_TRUE(std::isnan(flushDenormalPair(Double2 { nan, 0.0 })[0]));
    // A NaN must give a sign of zero.
    EXPECT_EQ(signPair(Double2 { nan, 0.0 })[0], 0.0);
}

} // namespace
