// PEAK EQ and NOTCH EQ: boost and cut at the centre X sets, the settings where the section is
// transparent, and the transparent start after a reset.

#include "dsp/EffectTypes.h"
#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace Quorvane;

namespace
{

constexpr double rate = 48000.0;

TEST(Equalisers, BoostAndCutAtTheCentreBeforeTheTanh)
{
    // X = 0.5 puts the centre at 80 + 17920 / 4 = 4560 Hz. Quiet sines keep the tanh linear.
    struct Case { int type; const char* name; float y; double frequency; float amplitude, dB, tolerance; };
    const Case cases[] = {
        { peakEQ, "PEAK boosts 24 dB at Y = 1", 1.0f, 4560.0, 0.01f, 24.0f, 0.3f },
        { peakEQ, "PEAK leaves distant bands", 1.0f, 150.0, 0.01f, 0.0f, 1.0f },
        { notchEQ, "NOTCH cuts 24 dB at Y = 0", 0.0f, 4560.0, 0.5f, -24.0f, 0.3f },
        { notchEQ, "NOTCH cuts 6 dB at Y = 0.5625", 0.5625f, 4560.0, 0.5f, -6.0f, 0.3f },
    };
    for (const auto& c : cases)
    {
        auto effect = createEffectProcessor(c.type);
        effect->reset(rate, 512);
        auto buffer = makeSine(c.frequency, rate, 48000, c.amplitude);
        processEffect(*effect, buffer, 0.5f, c.y);
        const float gain = rms(buffer, 0, 36000, 12000) / (c.amplitude / std::sqrt(2.0f));
        EXPECT_NEAR(juce::Decibels::gainToDecibels(gain), c.dB, c.tolerance) << c.name;
    }

    // A loud sine at the boosted centre saturates towards full scale.
    auto effect = createEffectProcessor(peakEQ);
    effect->reset(rate, 512);
    auto loud = makeSine(4560.0, rate, 48000, 0.5f);
    processEffect(*effect, loud, 0.5f, 1.0f);
    EXPECT_GT(peak(loud, 36000, 12000), 0.99f);
    EXPECT_LE(peak(loud), 1.0f);
}

TEST(Equalisers, ZeroDecibelSettingsLeaveOnlyTheTanh)
{
    struct Case { int type; float x, y; };
    const Case cases[] = { { peakEQ, 0.3f, 0.0f }, { notchEQ, 0.8f, 1.0f } };
    for (const auto& c : cases)
    {
        auto effect = createEffectProcessor(c.type);
        effect->reset(rate, 512);
        auto settle = makeNoise(48000, 0.9f, 2);
        processEffect(*effect, settle, c.x, c.y);

        const auto input = makeNoise(4800, 0.9f, 4);
        auto buffer = input;
        processEffect(*effect, buffer, c.x, c.y);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(buffer.getSample(ch, i), std::tanh(input.getSample(ch, i)), 1e-6) << c.type << " at " << i;
    }
}

TEST(Equalisers, XSetsTheCentreFrequency)
{
    struct Case { float x; double hz; };
    for (const auto& c : { Case { 0.0f, 80.0 }, Case { 0.5f, 4560.0 }, Case { 1.0f, 18000.0 } })
    {
        NotchEQProcessor eq;
        eq.reset(rate, 512);
        auto buffer = makeSilence(48000);
        processEffect(eq, buffer, c.x, 0.3f);
        EXPECT_NEAR(eq.getState().frequency, c.hz, 1e-6 * c.hz) << c.x;
    }
}

TEST(Equalisers, SettingsGlideInFromZeroAfterAReset)
{
    // Gain, Q and frequency all start at 0 and rise with the 60 ms smoothing: a full boost
    // begins near unity and swells to +24 dB.
    PeakEQProcessor eq;
    eq.reset(rate, 512);
    const auto input = makeSine(4560.0, rate, 48000, 0.01f);
    auto buffer = input;
    processEffect(eq, buffer, 0.5f, 1.0f);
    const float early = rms(buffer, 0, 0, 480) / rms(input, 0, 0, 480);
    const float late = rms(buffer, 0, 36000, 12000) / rms(input, 0, 36000, 12000);
    EXPECT_LT(early, 2.0f);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(late), 24.0f, 0.3f);
    EXPECT_LT(rms(buffer, 0, 2880, 480), rms(buffer, 0, 14400, 480)); // still rising after one time constant
}

} // namespace
