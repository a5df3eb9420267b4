// PITCHA's head rate, interval and dry blend; DRILLA's chunk lengths, repeats and replay.

#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

TEST(Pitcha, HeadRateAndIntervalFollowX)
{
    // The heads sweep the 40 ms window at about 24.82 |r - 1| Hz, r the frequency ratio; a
    // settled 441 Hz input comes out an octave down, unchanged, an octave up.
    struct Case { float x; double headHz; double ratio; };
    const Case cases[] = { { 0.0f, 12.41, 0.5 }, { 0.5f, 0.0, 1.0 }, { 1.0f, -24.82, 2.0 } };
    const double rate = 44100.0;
    for (const auto& c : cases)
    {
        Quorvane::PitchaProcessor effect;
        effect.reset(rate, 512);
        auto one = makeSilence(1);
        processEffect(effect, one, c.x, 1.0f);
        const double phase = effect.getState().shifter.phase;
        const double step = phase < 0.5 ? phase : phase - 1.0;
        EXPECT_NEAR(step * rate, c.headHz, 0.01) << "X = " << c.x;

        // The crossfades spread the shifted tone over sidebands: count zero crossings instead.
        auto buffer = makeSine(441.0, rate, 2 * 44100, 0.5f);
        processEffect(effect, buffer, c.x, 1.0f);
        EXPECT_NEAR(zeroCrossingRate(buffer, 0, 44100, 44100, rate), 2.0 * 441.0 * c.ratio, 0.05 * 882.0 * c.ratio)
            << "X = " << c.x;
    }
}

TEST(Pitcha, UnisonHoldsTheHeadsStill)
{
    // At X = 0.5 the interval is exactly 0: both heads read the same tap, the phase creeps by a
    // residue of 4e-5 Hz and the gain g1 + g2 stays 1 at phase 0.
    Quorvane::PitchaProcessor effect;
    effect.reset(44100.0, 512);
    auto buffer = makeSine(441.0, 44100.0, 44100, 0.5f);
    processEffect(effect, buffer, 0.5f, 1.0f);
    EXPECT_LT(effect.getState().shifter.phase, 1e-4);
    EXPECT_NEAR(toneAmplitude(buffer, 0, 22050, 22050, 441.0, 44100.0), 0.5, 1e-3);
}

/** Delay at each sample of a rendered ramp: the ramp value tells which input sample was read. */
std::vector<double> delaysOfRamp(const juce::AudioBuffer<float>& out, double scale)
{
    std::vector<double> d((size_t) out.getNumSamples());
    for (int i = 0; i < out.getNumSamples(); ++i)
        d[(size_t) i] = i - out.getSample(0, i) * scale;
    return d;
}

TEST(Drilla, ChunksRepeatTheFirstChunkOfEachGroup)
{
    // A ramp makes the read position visible. With the blend settled, chunk m of a group reads m
    // chunk lengths back, that is the group's first chunk, and chunk 0 reads one sample back.
    struct Case { double bpm; float x; double chunk; int repeats; };
    const Case cases[] = {
        { 120.0, 1.0f, 22050.0, 4 },    // one beat, 4 times
        { 120.0, 0.0f, 344.53125, 16 }, // 1/64 beat, 16 times
        { 120.0, 0.25f, 1378.125, 13 }, // round(2.5) = 3: 1/16 beat, 13 times
        { 20.0, 1.0f, 132300.0, 4 },    // 3 s chunks, reads up to 396900 samples back
    };
    const double rate = 44100.0;
    const double scale = 4194304.0; // 2^22: ramp values stay exact in single precision
    for (const auto& c : cases)
    {
        Quorvane::DrillaProcessor effect;
        effect.reset(rate, 512);
        FakePlayHead head;
        head.bpm = c.bpm;

        // Settled blend, and every read lands after the start of the ramp.
        const int settle = std::max(2 * 44100, (int) (c.chunk * c.repeats));
        const int length = settle + (int) (2.0 * c.chunk * c.repeats) + 1000;
        juce::AudioBuffer<float> buffer(2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, i, (float) (i / scale));
        processEffect(effect, buffer, c.x, 1.0f, 512, &head);
        const auto d = delaysOfRamp(buffer, scale);

        // Walk the chunks after the blend has settled.
        int chunksSeen = 0, groupsSeen = 0, expectedIndex = -1;
        double lastBoundary = -1.0, lengthSum = 0.0;
        int lengths = 0;
        for (int i = settle; i < length; ++i)
        {
            const double delay = d[(size_t) i];
            const int index = delay < 1.5 ? 0 : (int) std::lround(delay / c.chunk);
            ASSERT_NEAR(delay, index == 0 ? 1.0 : index * c.chunk, 0.02) << "X = " << c.x << " at " << i;
            if (i > settle && index != (int) std::lround(d[(size_t) i - 1] < 1.5 ? 0 : d[(size_t) i - 1] / c.chunk))
            {
                if (expectedIndex >= 0)
                {
                    ASSERT_EQ(index, expectedIndex) << "X = " << c.x << " at " << i;
                }
                expectedIndex = (index + 1) % c.repeats;
                if (lastBoundary >= 0)
                {
                    lengthSum += i - lastBoundary;
                    ++lengths;
                }
                lastBoundary = i;
                ++chunksSeen;
                groupsSeen += index == 0 ? 1 : 0;
            }
        }
        EXPECT_GE(groupsSeen, 1) << "X = " << c.x;
        EXPECT_GE(chunksSeen, c.repeats) << "X = " << c.x;
        EXPECT_NEAR(lengthSum / lengths, c.chunk, 0.5) << "X = " << c.x;
    }
}

TEST(Drilla, FirstBoundaryComesAtTheChunkLengthAfterReset)
{
    // The sample count starts at 1 on the first sample: the boundary falls on sample 22050.
    Quorvane::DrillaProcessor effect;
    effect.reset(44100.0, 512);
    auto buffer = makeSilence(22049);
    processEffect(effect, buffer, 1.0f, 0.5f);
    EXPECT_EQ(effect.getState().chunkIndex, 0.0);
    auto one = makeSilence(1);
    processEffect(effect, one, 1.0f, 0.5f);
    EXPECT_EQ(effect.getState().chunkIndex, 1.0);
    EXPECT_EQ(effect.getState().sampleCount, 0.0);
}

} // namespace
