// The bank's loudness meter against the calibration of ITU-R BS.1770: a 997 Hz sine at 0 dBFS
// peak in one channel reads -3.01 LUFS at any rate, and the gates leave silence out.

#include "bank/Loudness.h"

#include <gtest/gtest.h>

namespace
{

juce::AudioBuffer<float> sine(double rate, double seconds, float left, float right)
{
    juce::AudioBuffer<float> audio(2, (int) (rate * seconds));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = (float) std::sin(juce::MathConstants<double>::twoPi * 997.0 * i / rate);
        audio.setSample(0, i, left * v);
        audio.setSample(1, i, right * v);
    }
    return audio;
}

TEST(Loudness, ReadsTheStandardsCalibrationAndGatesSilence)
{
    struct Case { double rate; float left, right; double lufs; };
    const Case cases[] = {
        { 48000.0, 1.0f, 0.0f, -3.01 },  // the calibration
        { 44100.0, 1.0f, 0.0f, -3.01 },  // coefficients worked out for another rate
        { 96000.0, 1.0f, 0.0f, -3.01 },
        { 44100.0, 1.0f, 1.0f, 0.0 },    // both channels add their power
        { 44100.0, 0.1f, 0.1f, -20.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Quorvane::bank::integratedLoudness(sine(c.rate, 3.0, c.left, c.right), c.rate), c.lufs, 0.02)
            << c.rate << " Hz, " << c.left << " / " << c.right;

    // Silence after the tone is below the absolute gate; a tone 20 dB down below the relative one.
    // Only the three blocks across the edge count partly (ungated, the mean would read -23).
    auto withSilence = sine(44100.0, 6.0, 0.1f, 0.1f);
    withSilence.clear(0, 132300, 132300);
    withSilence.clear(1, 132300, 132300);
    EXPECT_NEAR(Quorvane::bank::integratedLoudness(withSilence, 44100.0), -20.2, 0.1);
    auto withQuietPart = sine(44100.0, 6.0, 0.1f, 0.1f);
    withQuietPart.applyGain(132300, 132300, 0.1f);
    EXPECT_NEAR(Quorvane::bank::integratedLoudness(withQuietPart, 44100.0), -20.2, 0.1);
    juce::AudioBuffer<float> silence(2, 44100);
    silence.clear();
    EXPECT_TRUE(std::isinf(Quorvane::bank::integratedLoudness(silence, 44100.0)));
}

} // namespace
