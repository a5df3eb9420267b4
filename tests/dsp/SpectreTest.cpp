#include "dsp/kernels/Spectre.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

using Quorvane::twoPi; // the kernels' digits

/** SPECTRE as it reads: every tap, pole and resonator worked out afresh each sample. */
KernelOutput plainSpectre(const KernelSignals& in, double rate)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    Delay line;
    line.reset(400000);
    const double c = slideCoefficient(20.0, rate), omega = safeDivide(twoPi, rate);
    double tone = 0.0, fundamental = 0.0, base = 0.0;
    double first[8][4] {}, second[8][4] {}; // x1, x2, y1, y2
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        tone = smooth(tone, in.x[i], c);
        const double h = 1.0 - tone;
        fundamental = smooth(fundamental, noteToHz(curve(in.x[i], 36.0, 59.0, 1.0)), c);
        base = smooth(base, rate * 0.001 * curve(in.y[i], 1.0, 400.0, 2.0), c);
        const double b = clampValue(base, 1.0, 50000.0);
        const double K = 89.0 * h + 10.0, D = 8.0 * h + 2.0;
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
        {
            const double x = line.readLinear(k * b);
            const double fk = k * fundamental;
            const double r = std::exp(-safeDivide(fk, K) * omega);
            const double a = 2.0 * r * std::cos(fk * omega);
            auto& p = first[k - 1];
            const double y = a * p[2] - r * r * p[3] + (1.0 - r) * (x - r * p[1]);
            p[1] = p[0], p[0] = x, p[3] = p[2], p[2] = flushDenormal(y);
            auto& s = second[k - 1];
            const double z = a * s[2] - r * r * s[3] + (1.0 - r) * (y - r * s[1]);
            s[1] = s[0], s[0] = y, s[3] = s[2], s[2] = flushDenormal(z);
            sum += z;
        }
        out.l[i] = out.r[i] = std::tanh(D * sum);
        line.write(0.5 * (in.l[i] + in.r[i]));
        line.advance();
    }
    return out;
}

/** 10 s of noise in; X and Y as the signal of a case makes them at time t, with the block's
    first sample's time as held. */
KernelSignals spectreSignals(double rate, int blockSize, double (*x)(double t, double held),
                             double (*y)(double t, double held))
{
    KernelSignals in((int) (10.0 * rate));
    juce::Random random(5);
    for (int i = 0; i < in.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate, held = (i / blockSize) * blockSize / rate;
        in.l[k] = 2.0 * random.nextDouble() - 1.0;
        in.r[k] = 0.5 * std::sin(i * 0.02);
        in.x[k] = x(t, held);
        in.y[k] = y(t, held);
    }
    return in;
}

TEST(Spectre, MatchesThePlainPerSampleFormulation)
{
    // Swept: both controls swept, then the narrowest bands (X = 0) held (where the kernel reads
    // its taps a chunk at a time), then the base delay swept down to 1 ms and held there while X
    // moves (taps shorter than a chunk). Held from the reset: the narrowest bands and a long
    // base delay while the smoothers glide from their reset values. Stepped: X and Y held over
    // each block and jumping between blocks. Odd blocks leave chunks of every length.
    using Signal = double (*)(double, double);
    const Signal sweptX = [](double t, double) {
        return t < 4.0 ? 0.5 - 0.5 * std::cos(1.9 * t) : (t < 8.0 ? 0.0 : 0.1 - 0.1 * std::cos(3.0 * (t - 8.0)));
    };
    const Signal sweptY = [](double t, double) {
        return t < 4.0 ? 0.5 + 0.5 * std::sin(1.3 * t) : (t < 6.0 ? 0.3 : (t < 7.0 ? 0.3 * (7.0 - t) : 0.0));
    };
    const Signal zero = [](double, double) { return 0.0; };
    const Signal long_ = [](double, double) { return 0.8; };
    const Signal steppedX = [](double, double held) { return 0.5 - 0.5 * std::cos(2.3 * held); };
    const Signal steppedY = [](double, double held) { return 0.5 + 0.5 * std::sin(1.7 * held); };
    struct Case
    {
        const char* name;
        double rate;
        int blockSize;
        Signal x, y;
    };
    const Case cases[] = {
        { "swept", 44100.0, 512, sweptX, sweptY },
        { "swept", 96000.0, 512, sweptX, sweptY },
        { "swept", 22050.0, 37, sweptX, sweptY },
        { "held from the reset", 44100.0, 512, zero, long_ },
        { "held from the reset", 96000.0, 512, zero, long_ },
        { "stepped", 44100.0, 512, steppedX, steppedY },
        { "stepped", 96000.0, 100, steppedX, steppedY },
    };
    for (const auto& c : cases)
    {
        const auto in = spectreSignals(c.rate, c.blockSize, c.x, c.y);
        Quorvane::Spectre::State spectre;
        resetKernel(spectre, c.rate);
        const auto out = runKernel(spectre, in, c.blockSize);
        const auto plain = plainSpectre(in, c.rate);
        EXPECT_LT(maxDifference(out.l, plain.l), 1e-9) << c.name << " at " << c.rate;
        EXPECT_EQ(out.l, out.r);
    }
}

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
