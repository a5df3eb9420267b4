#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;

TEST(Transient, StepOpensTheGateForOneSquaredRamp)
{
    // Y = 1: threshold -34 dB, so a step of 0.5 is an attack. X = 0: a 20 ms gate, 960 samples.
    Quorvane::TransientProcessor gate;
    gate.reset(rate, 512);
    const int stepAt = 100;
    auto buffer = makeSilence(4000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c, stepAt), 0.5f, 4000 - stepAt);
    processEffect(gate, buffer, 0.0f, 1.0f);

    const int n = 960;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        double expected = 0.0; // before the step, at the step itself and after the ramp
        if (i > stepAt && i <= stepAt + n)
        {
            const double ramp = 1.0 - (double) (i - stepAt - 1) / n;
            expected = 0.5 * ramp * ramp;
        }
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(buffer.getSample(c, i), expected, 1e-7) << i;
    }
}

TEST(Transient, ThresholdFollowsY)
{
    struct Case
    {
        float y, step;
        bool opens;
    };
    // -6 dB at Y = 0 (0.501), -34 dB at Y = 1 (0.020), -27 dB halfway (28 * 0.5^2 - 34: 0.045).
    const Case cases[] = { { 0.0f, 0.45f, false }, { 0.0f, 0.55f, true }, { 1.0f, 0.019f, false },
                           { 1.0f, 0.021f, true },  { 0.5f, 0.04f, false }, { 0.5f, 0.05f, true } };
    for (const auto& c : cases)
    {
        Quorvane::TransientProcessor gate;
        gate.reset(rate, 512);
        auto buffer = makeSilence(2000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch, 1000), c.step, 1000);
        processEffect(gate, buffer, 0.0f, c.y);
        EXPECT_EQ(peak(buffer) > 0.0f, c.opens) << c.y << " / " << c.step;
    }
}

TEST(Transient, SustainedToneOnlyPassesItsAttack)
{
    // A 200 Hz tone that starts at its peak: the onset opens one gate of 20 + 230 * 0.5^1.5 ms,
    // then the follower's slow release keeps the tone's own rises below the threshold.
    Quorvane::TransientProcessor gate;
    gate.reset(rate, 512);
    const int length = 96000;
    auto buffer = makeSilence(length);
    for (int i = 1000; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample(c, i, 0.5f * (float) std::cos(2.0 * juce::MathConstants<double>::pi * 200.0 * (i - 1000) / rate));
    processEffect(gate, buffer, 0.5f, 1.0f);

    const int gateLength = (int) std::ceil(rate * 0.001 * (20.0 + 230.0 * std::pow(0.5, 1.5)));
    EXPECT_GT(peak(buffer, 1001, 100), 0.4f);
    EXPECT_EQ(peak(buffer, 1001 + gateLength, length - 1001 - gateLength), 0.0f);
    EXPECT_EQ(peak(buffer, 0, 1001), 0.0f);
}

TEST(Transient, GateShortenedWhileOpenNeverAmplifies)
{
    // X drops from 1 (250 ms) to 0 (20 ms) while the gate has been open 100 ms: the count is
    // past the new end, so the gate closes instead of ramping up again as (1 - c/n)^2 > 1.
    Quorvane::TransientProcessor gate;
    gate.reset(rate, 512);
    auto buffer = makeConstant(0.5f, 24000);
    for (int c = 0; c < 2; ++c)
        buffer.setSample(c, 0, 0.0f);
    juce::AudioBuffer<float> first(buffer.getArrayOfWritePointers(), 2, 0, 4800);
    juce::AudioBuffer<float> second(buffer.getArrayOfWritePointers(), 2, 4800, 19200);
    processEffect(gate, first, 1.0f, 1.0f);
    processEffect(gate, second, 0.0f, 1.0f);

    EXPECT_GT(peak(first), 0.4f);
    EXPECT_LE(peak(buffer), 0.5f);
    EXPECT_EQ(peak(second), 0.0f);
}

} // namespace
