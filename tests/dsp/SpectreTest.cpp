#include "dsp/kernels/Spectre.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

using Quorvane::twoPi; // the kernels' digits

TEST(Spectre, FundamentalAndBandwidthFollowX)
{
    // X = 0: 65.4 Hz, harmonics up to 523 Hz, each 1/99 of its frequency wide.
    // X = 1: 246.9 Hz, harmonics up to 1975 Hz, each 1/10 wide.
    struct Case
    {
        double x, fundamental, widthDivisor;
    };
    const double rate = 48000.0;
    for (const auto& c : { Case { 0.0, 65.406, 99.0 }, Case { 1.0, 246.94, 10.0 } })
    {
        Quorvane::Spectre::State spectre;
        resetKernel(spectre, rate);
        runKernel(spectre, KernelSignals(48000, c.x, 0.5));
        const double omega = twoPi / rate;
        for (int k = 0; k < 8; ++k)
        {
            const double r = spectre.radius[k];
            const double hz = std::acos(spectre.feedback[k] / (2.0 * r)) / omega;
            EXPECT_NEAR(hz, (k + 1) * c.fundamental, 0.01 * (k + 1)) << c.x << " harmonic " << k + 1;
            EXPECT_NEAR(-std::log(r) / omega, hz / c.widthDivisor, 1e-6 * hz) << c.x << " harmonic " << k + 1;
        }
    }
}

TEST(Spectre, LongestTapReachesThreeSecondsBackAtYOne)
{
    // Y = 1: a 400 ms base delay; the eighth tap reads 3.2 s back, 141120 samples at 44.1 kHz.
    const double rate = 44100.0;
    Quorvane::Spectre::State spectre;
    resetKernel(spectre, rate);
    runKernel(spectre, KernelSignals(44100, 0.0, 1.0));
    ASSERT_NEAR(spectre.baseDelay, 17640.0, 1e-6);

    KernelSignals impulse(1, 0.0, 1.0);
    impulse.l[0] = impulse.r[0] = 1.0;
    runKernel(spectre, impulse);
    runKernel(spectre, KernelSignals(141000, 0.0, 1.0));

    // Tap 8's latest value is its first resonator's newest input.
    KernelSignals one(1, 0.0, 1.0);
    int arrival = -1;
    for (int i = 141001; i <= 141125 && arrival < 0; ++i)
    {
        runKernel(spectre, one);
        if (std::abs(spectre.first.x1[7]) > 0.5)
            arrival = i;
    }
    EXPECT_EQ(arrival, 141120);
}

TEST(Spectre, MonoSumToIdenticalOutputsAndSilenceAfterRingingOut)
{
    Quorvane::SpectreProcessor a, b;
    a.reset(48000.0, 512);
    b.reset(48000.0, 512);
    auto left = makeNoise(48000, 0.5f, 2);
    auto swapped = left;
    swapped.copyFrom(0, 0, left, 1, 0, left.getNumSamples());
    swapped.copyFrom(1, 0, left, 0, 0, left.getNumSamples());
    processEffect(a, left, 1.0f, 0.0f);
    processEffect(b, swapped, 1.0f, 0.0f);
    EXPECT_GT(peak(left), 0.1f);
    EXPECT_TRUE(identical(left, swapped));
    for (int i = 0; i < left.getNumSamples(); ++i)
        ASSERT_EQ(left.getSample(0, i), left.getSample(1, i)) << i;

    // At X = 1 the bands are wide and ring out within seconds.
    auto silence = makeSilence(48000 * 8);
    processEffect(a, silence, 1.0f, 0.0f);
    EXPECT_EQ(peak(silence, 48000 * 7, 48000), 0.0f);
}

} // namespace
