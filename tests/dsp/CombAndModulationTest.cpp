// METALIZER's comb, CHORE without and with feedback, PHASED as a plain six-stage phaser.

#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace testing_support;

namespace
{

TEST(Metalizer, ImpulseGivesHalfAtOnceThenHalfOfEachEcho)
{
    // The cubic read of d samples returns what was written d - 1 samples ago: 1 ms (44.1 samples)
    // is a loop of 43.1 samples, whose four taps weigh the impulse -0.081, 0.981, 0.109, -0.009.
    struct Case { float x; int firstTap; std::vector<float> echo; };
    const Case cases[] = {
        { 0.0f, 42, { -0.0405f, 0.4905f, 0.0545f, -0.0045f } },
        { 1.0f, 1763, { 0.5f } }, // 40 ms = 1764 samples, a whole number: one tap
    };
    for (const auto& c : cases)
    {
        Quorvane::MetalizerProcessor fresh;
        fresh.reset(44100.0, 512);
        auto first = makeImpulse(4);
        processEffect(fresh, first, c.x, 0.5f);
        EXPECT_EQ(first.getSample(0, 0), 0.5f) << "first output after a reset";
        EXPECT_EQ(first.getSample(1, 0), 0.5f);

        Quorvane::MetalizerProcessor effect;
        effect.reset(44100.0, 512);
        auto settle = makeSilence(44100);
        processEffect(effect, settle, c.x, 0.5f);
        auto buffer = makeImpulse(2000);
        processEffect(effect, buffer, c.x, 0.5f);
        EXPECT_EQ(buffer.getSample(0, 0), 0.5f);
        // The smoothed delay stops a few 1e-10 samples short of its target: leaks stay below 1e-9.
        EXPECT_LT(peak(buffer, 1, c.firstTap - 1), 1e-9f) << "X = " << c.x;
        for (size_t k = 0; k < c.echo.size(); ++k)
            EXPECT_NEAR(buffer.getSample(0, c.firstTap + (int) k), c.echo[k], 1e-5f) << "X = " << c.x << " tap " << k;
    }
}

TEST(Chore, FeedbackOnlyWithY)
{
    // X = 0: the LFO barely moves from 11 ms (485.1 samples, mostly the value written 484 samples
    // earlier). The output is the mean of the input and its delayed copy; only Y sends the delayed
    // signal round again.
    for (float y : { 0.0f, 1.0f })
    {
        Quorvane::ChoreProcessor effect;
        effect.reset(44100.0, 512);
        auto buffer = makeImpulse(2000);
        processEffect(effect, buffer, 0.0f, y);

        EXPECT_EQ(buffer.getSample(0, 0), 0.5f);
        float echoSum = 0.0f;
        for (int i = 470; i < 500; ++i)
            echoSum += buffer.getSample(0, i);
        EXPECT_NEAR(echoSum, 0.5f, 1e-4f) << "Y = " << y;
        EXPECT_GT(buffer.getSample(0, 484), 0.45f) << "Y = " << y;

        const float secondPass = peak(buffer, 900, 1000);
        if (y == 0.0f)
            EXPECT_EQ(secondPass, 0.0f);
        else
            EXPECT_GT(secondPass, 1e-3f);
    }
}

TEST(Chore, LfoRateFollowsX)
{
    // 0.001 + 7.999 X^2.5 Hz; after 0.09375 s at 48 kHz the phase has moved rate x 0.09375 cycles.
    struct Case { float x; double hz; };
    const Case cases[] = { { 0.0f, 0.001 }, { 0.5f, 0.001 + 7.999 * std::pow(0.5, 2.5) }, { 1.0f, 8.0 } };
    for (const auto& c : cases)
    {
        Quorvane::ChoreProcessor effect;
        effect.reset(48000.0, 512);
        auto buffer = makeSilence(4500);
        processEffect(effect, buffer, c.x, 0.0f);
        const double cycles = c.hz * 4500.0 / 48000.0;
        EXPECT_NEAR(effect.getState().phase, cycles - std::floor(cycles), 1e-9) << "X = " << c.x;
    }
}

/** Small-signal gain of the phaser: v = x + e z^-1 H^6 v, output 0.5 (x + H^6 v), with H the
    first-order allpass (z^-1 - a) / (1 - a z^-1). */
double phaserGain(double a, double e, double frequency, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    const auto h6 = std::pow((z1 - a) / (1.0 - a * z1), 6);
    return std::abs(0.5 * (1.0 + h6 / (1.0 - e * z1 * h6)));
}

/** Frequency where the six sections turn the phase by target (radians, negative), by bisection. */
double frequencyAtPhase(double a, double target, double rate)
{
    auto totalPhase = [&](double f) {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
        // Each section: -w - 2 atan(a sin w / (1 - a cos w)), continuous from 0 to -pi.
        return 6.0 * (-w - 2.0 * std::atan2(a * std::sin(w), 1.0 - a * std::cos(w)));
    };
    double lo = 1.0, hi = rate / 2.0 - 1.0;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (totalPhase(mid) > target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(Phased, SixAllpassSectionsWithTheirFeedback)
{
    // Y = 0 is a plain six-stage phaser with notches where the chain turns the phase by -pi,
    // -3 pi and -5 pi; Y = 1 feeds the previous output back with gain 0.97. A small input
    // keeps the tanh linear.
    const double rate = 44100.0;
    const float amplitude = 0.001f;
    struct Case { float x, y; double a, e; };
    const Case cases[] = { { 0.0f, 0.0f, 0.88, 0.0 }, { 1.0f, 0.0f, 0.98, 0.0 },
                           { 0.0f, 1.0f, 0.88, 0.97 }, { 1.0f, 1.0f, 0.98, 0.97 } };
    for (const auto& c : cases)
    {
        std::vector<double> frequencies { 100.0, 1000.0, 3000.0, 8000.0, 15000.0 };
        for (double turns : { -1.0, -3.0, -5.0 })
            frequencies.push_back(frequencyAtPhase(c.a, turns * juce::MathConstants<double>::pi, rate));

        for (double f : frequencies)
        {
            Quorvane::PhasedProcessor effect;
            effect.reset(rate, 512);
            auto buffer = makeSine(f, rate, 3 * 44100, amplitude);
            processEffect(effect, buffer, c.x, c.y);
            const double level = toneAmplitude(buffer, 0, 2 * 44100, 44100, f, rate);
            const double expected = amplitude * phaserGain(c.a, c.e, f, rate);
            EXPECT_NEAR(level, expected, 0.01 * expected + 2e-6) << "X = " << c.x << ", Y = " << c.y << " at " << f << " Hz";
        }
    }
}

} // namespace
