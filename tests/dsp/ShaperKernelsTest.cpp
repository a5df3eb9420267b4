// SATURATE and FOLD blend a shaped mono sum into each channel; LOFI crushes amplitude and
// holds samples for a fractional period.

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;
using namespace Quorvane;

namespace
{

constexpr double rate = 48000.0;

/** Left and right different: a sine on the left, noise on the right. */
juce::AudioBuffer<float> makeStereoProbe(int n, float amplitude)
{
    auto buffer = makeSine(220.0, rate, n, amplitude);
    const auto noise = makeNoise(n, amplitude, 8);
    buffer.copyFrom(1, 0, noise, 1, 0, n);
    return buffer;
}

std::unique_ptr<EffectProcessor> prepared(int type)
{
    auto effect = createEffectProcessor(type);
    effect->reset(rate, 512);
    return effect;
}

TEST(Shapers, DryAtYZeroAndSilentOnSilence)
{
    for (int type : { saturate, fold })
        for (float x : { 0.0f, 0.6f, 1.0f })
        {
            auto effect = prepared(type);
            const auto input = makeStereoProbe(24000, 0.9f);
            auto buffer = input;
            processEffect(*effect, buffer, x, 0.0f);
            EXPECT_TRUE(identical(buffer, input)) << type << " at X " << x;

            auto silence = makeSilence(24000);
            processEffect(*effect, silence, x, 1.0f);
            EXPECT_EQ(peak(silence), 0.0f) << type << " at X " << x;
        }
}

TEST(Shapers, FullYGivesTheShapedMonoSumOnBothChannels)
{
    struct Case { int type; float x; double (*shape)(double); };
    const Case cases[] = {
        { saturate, 0.0f, [](double m) { return std::tanh(m); } },
        { fold, 0.0f, [](double m) { return std::sin(m); } },
        { saturate, 1.0f, [](double m) { return std::tanh(20.0 * m); } },
        { fold, 1.0f, [](double m) { return std::sin(40.0 * m); } }, // folds several times over
    };
    for (const auto& c : cases)
    {
        auto effect = prepared(c.type);
        auto settle = makeStereoProbe(96000, 0.9f);
        processEffect(*effect, settle, c.x, 1.0f); // two seconds: past the 120 ms drive smoothing

        const auto input = makeStereoProbe(4800, 0.9f);
        auto buffer = input;
        processEffect(*effect, buffer, c.x, 1.0f);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double m = 0.5 * ((double) input.getSample(0, i) + input.getSample(1, i));
            ASSERT_NEAR(buffer.getSample(0, i), c.shape(m), 1e-5) << c.type << " X " << c.x << " at " << i;
            ASSERT_NEAR(buffer.getSample(0, i), buffer.getSample(1, i), 1e-6) << c.type << " at " << i;
        }
    }

    // FOLD at full drive: a steady 0.5 becomes sin(20).
    auto effect = prepared(fold);
    auto constant = makeConstant(0.5f, 96000);
    processEffect(*effect, constant, 1.0f, 1.0f);
    EXPECT_NEAR(constant.getSample(0, 95999), std::sin(20.0), 1e-5);
}

TEST(Shapers, StartDryAfterAReset)
{
    for (int type : { saturate, fold })
    {
        auto effect = prepared(type);
        const auto input = makeStereoProbe(4800, 0.9f);
        auto buffer = input;
        processEffect(*effect, buffer, 1.0f, 1.0f);
        EXPECT_NEAR(buffer.getSample(1, 0), input.getSample(1, 0), 2e-3) << type;
        EXPECT_GT(std::abs(buffer.getSample(1, 4000) - input.getSample(1, 4000)), 0.01f) << type;
    }
}

//==============================================================================
/** LOFI's output for one input value held long enough to be captured. */
float lofiOf(float v, float x, float y)
{
    auto effect = prepared(lofi);
    auto buffer = makeConstant(v, 128);
    processEffect(*effect, buffer, x, y);
    return buffer.getSample(0, 127);
}

TEST(Lofi, QuantiserSitsOnQuarterAndThreeQuarterSteps)
{
    // Y = 1: a = 16 steps per unit. On a step the output is a quarter below it; strictly inside
    // the lower half a quarter above the step below; in the upper half three quarters above it.
    struct Case { float v; float expected; };
    const Case cases[] = {
        { 0.0f, 0.0f },               // the grid has no zero, but silence stays silent
        { 1e-30f, 0.25f / 16 },       // while the least signal lands on it
        { 1.0f / 16, 0.75f / 16 },
        { 0.2f / 16, 0.25f / 16 },
        { 0.7f / 16, 0.75f / 16 },
        { 0.5f / 16, 0.75f / 16 },
        { -0.3f / 16, -0.25f / 16 },
        { -0.7f / 16, -0.75f / 16 },
        { 1.0f, 15.75f / 16 },
        { -1.0f, -16.25f / 16 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(lofiOf(c.v, 1.0f, 1.0f), c.expected) << c.v;

    // Y = 0: a single step per unit, every output on the quarter grid ..., -0.25, 0.25, 0.75, ...
    auto effect = prepared(lofi);
    auto noise = makeNoise(4800, 1.0f, 6);
    processEffect(*effect, noise, 1.0f, 0.0f);
    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const float q = 4.0f * noise.getSample(0, i);
        ASSERT_EQ(q, std::round(q)) << i;
        ASSERT_EQ(std::abs(std::fmod(q, 2.0f)), 1.0f) << i;
    }
}

/** Sample indices at which the held output changes, for a steep ramp input. */
std::vector<int> captures(float x, int n)
{
    auto effect = prepared(lofi);
    juce::AudioBuffer<float> ramp(2, n);
    for (int i = 0; i < n; ++i)
        ramp.setSample(0, i, 0.1f * (float) (i + 1)), ramp.setSample(1, i, -0.1f * (float) (i + 1));
    processEffect(*effect, ramp, x, 1.0f);
    std::vector<int> at;
    float last = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (ramp.getSample(0, i) != last)
            at.push_back(i);
        last = ramp.getSample(0, i);
    }
    return at;
}

TEST(Lofi, HoldsForAFractionalPeriodThatAveragesOut)
{
    // X = 1 captures every sample; X = 0 every 64, the first after 64 samples of silence.
    EXPECT_EQ(captures(1.0f, 100).size(), 100u);
    const auto slow = captures(0.0f, 64 * 20);
    ASSERT_EQ(slow.size(), 20u);
    for (size_t k = 0; k < slow.size(); ++k)
        EXPECT_EQ(slow[k], 63 + 64 * (int) k);

    // X = 0.5: h = 1 + 63 * 0.5^1.5 = 23.27 samples, captures 23 and 24 samples apart.
    const double h = 1.0 + 63.0 * std::pow(0.5, 1.5);
    const auto mid = captures(0.5f, 48000);
    ASSERT_GT(mid.size(), 2000u);
    std::set<int> gaps;
    for (size_t k = 1; k < mid.size(); ++k)
        gaps.insert(mid[k] - mid[k - 1]);
    EXPECT_EQ(gaps, (std::set<int> { 23, 24 }));
    EXPECT_NEAR((double) (mid.back() - mid.front()) / (double) (mid.size() - 1), h, 1e-3);
}

} // namespace
