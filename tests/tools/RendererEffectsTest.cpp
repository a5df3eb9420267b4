// RING, RING TRASHER, TRANSIENT, VERB, VOWEL and SPECTRE through the command-line renderer:
// each, selected in block 1, changes the sound as it should.

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Renders input through the renderer with block 1 set to the effect type and the given --set arguments. */
juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int type, const juce::StringArray& sets)
{
    const juce::TemporaryFile in(".wav"), out(".wav");
    EXPECT_TRUE(writeWav(in.getFile(), input, rate));

    juce::StringArray args { "--set", "fx_type_ctl_0=" + juce::String(type) };
    for (const auto& s : sets)
        args.addArray({ "--set", s });
    args.addArray({ in.getFile().getFullPathName(), out.getFile().getFullPathName() });
    const auto r = runRenderTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return readWav(out.getFile()).buffer;
}

TEST(RendererEffects, RingMultipliesByTheCarrier)
{
    const auto input = makeSine(1000.0, rate, 48000, 0.5f);
    const auto dry = render(input, Quorvane::thru, {});
    const auto ring = render(input, Quorvane::ring, { "x_ctl_0=0", "y_ctl_0=1" });
    ASSERT_EQ(ring.getNumSamples(), dry.getNumSamples());

    // Once the mix has faded in: the dry path times a 65.4 Hz cosine from the first sample.
    double worst = 0.0;
    for (int i = 24000; i < ring.getNumSamples(); ++i)
        worst = std::max(worst, std::abs(ring.getSample(0, i) - dry.getSample(0, i) * std::cos(twoPi * 65.406 * i / rate)));
    EXPECT_LT(worst, 0.01);
}

TEST(RendererEffects, RingTrasherDrivesQuietInputsHard)
{
    const auto input = makeSine(440.0, rate, 48000, 0.01f);
    const auto trashed = render(input, Quorvane::ringTrasher, { "x_ctl_0=0.5", "y_ctl_0=1" });
    EXPECT_GT(rms(trashed, 0, 24000, 24000), 5.0f * rms(input, 0, 24000, 24000));
}

TEST(RendererEffects, TransientKeepsOnlyTheAttack)
{
    auto input = makeSilence(48000);
    for (int i = 12000; i < 48000; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample(c, i, 0.5f * (float) std::cos(twoPi * 200.0 * (i - 12000) / rate));
    const auto gated = render(input, Quorvane::transient, { "x_ctl_0=0", "y_ctl_0=1" });

    // A 20 ms gate from the onset; afterwards only the DC blocker's settling remains.
    EXPECT_GT(peak(gated, 12000, 960), 0.4f);
    EXPECT_LT(peak(gated, 12000 + 2400, 48000 - 14400), 0.005f);
}

TEST(RendererEffects, VerbAddsATailAndIsTransparentAtYZero)
{
    auto input = makeImpulse(96000, 4800, 0.8f);
    const auto dry = render(input, Quorvane::thru, {});
    const auto transparent = render(input, Quorvane::verb, { "x_ctl_0=1", "y_ctl_0=0" });
    EXPECT_TRUE(identical(transparent, dry));

    const auto wet = render(input, Quorvane::verb, { "x_ctl_0=1", "y_ctl_0=1" });
    EXPECT_GT(rms(wet, 0, 48000, 48000), 1e-4f);
    EXPECT_LT(rms(dry, 0, 48000, 48000), 1e-6f);
}

TEST(RendererEffects, VowelXPicksTheFormants)
{
    // 300 Hz is formant 1 of vowel 4 (X = 0.75) and far from every formant of vowel 1 (X = 0).
    const auto input = makeSine(300.0, rate, 48000, 0.01f);
    const auto four = render(input, Quorvane::vowel, { "x_ctl_0=0.75", "y_ctl_0=1" });
    const auto one = render(input, Quorvane::vowel, { "x_ctl_0=0", "y_ctl_0=1" });
    EXPECT_GT(rms(four, 0, 24000, 24000), 3.0f * rms(one, 0, 24000, 24000));
}

TEST(RendererEffects, SpectreRingsOnTheHarmonicsOfItsFundamental)
{
    const auto input = makeNoise(96000, 0.5f, 21);
    const auto out = render(input, Quorvane::spectre, { "x_ctl_0=0", "y_ctl_0=0" });
    // The effect's two outputs are one signal; the render path around it leaves them within
    // rounding of each other.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_NEAR(out.getSample(0, i), out.getSample(1, i), 1e-5f) << i;

    // X = 0: harmonics of 65.4 Hz stand far above the frequencies between them (10 dB).
    const auto level = [&out](double hz) { return toneAmplitude(out, 0, 48000, 48000, hz, rate); };
    for (int k = 2; k <= 4; ++k)
        EXPECT_GT(level(65.406 * k), std::sqrt(10.0) * level(65.406 * (k + 0.5))) << k;
}

} // namespace
