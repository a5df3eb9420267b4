/*
 * Tests Sequencer, which writes one control value per sample by reading its step values at
 * positions taken from host time, and EffectBlock, which holds every effect type, two sequencers
 * and a two-channel control buffer. SequencerFixture sets the sequencer's fields directly and
 * fills step k with 0.1 × (k + 1), so each output value names the step that played. The worked
 * cases fix the step length at four beats divided by divisions. At 44.1 kHz and 120 bpm that is
 * 88200 / 16 = 5512.5 samples, with the boundary at 5512.
 */
#include "helpers/TestSupport.h"
#include "processor/EffectBlock.h"
#include "processor/Sequencer.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

namespace
{

struct SequencerFixture
{
    Quorvane::Sequencer sequencer;
    FakePlayHead head;

    // The sequencer is set up without prepare; the rate, divisions, step count and direction are
    // written as fields.
    SequencerFixture(double rate, int divisions, int steps, int direction)
    {
        sequencer.sampleRate = rate;
        sequencer.divisions = divisions;
        sequencer.numSteps = steps;
        sequencer.direction = direction;
        for (int k = 0; k < 16; ++k)
            sequencer.steps[(size_t) k] = 0.1f * (float) (k + 1);
    }

    // Each run sets the fake host time, then renders n samples with the play head, or with null.
    std::vector<float> run(juce::int64 time, int n, bool withPlayHead = true)
    {
        std::vector<float> out((size_t) n);
        head.timeInSamples = time;
        sequencer.perform(out.data(), n, withPlayHead ? &head : nullptr);
        return out;
    }
};

TEST(Sequencer, PositionsFollowHostTime)
{
    struct Case { const char* what; double rate; double bpm; int divisions, steps, direction;
                  juce::int64 time; int sample; float expected; };
    // At 48 kHz and 120 bpm a beat is 24000 samples, so four beats over 4 divisions gives steps of
    // 24000.
    const Case cases[] = {
        { "48k first step", 48000, 120, 4, 4, 0, 0, 0, 0.1f },
        { "48k end of first step", 48000, 120, 4, 4, 0, 0, 23999, 0.1f },
        { "48k second step", 48000, 120, 4, 4, 0, 0, 24000, 0.2f },
        { "48k last step", 48000, 120, 4, 4, 0, 72000, 0, 0.4f },
        { "48k cycle wraps", 48000, 120, 4, 4, 0, 96000, 0, 0.1f },
        { "backward starts at the last step", 48000, 120, 4, 4, 1, 0, 0, 0.4f },
        { "backward second step", 48000, 120, 4, 4, 1, 24000, 0, 0.3f },
        { "44.1k sixteenths: 5512 per step", 44100, 120, 16, 16, 0, 5511, 0, 0.1f },
        { "44.1k sixteenths: step 2 at 5512", 44100, 120, 16, 16, 0, 5512, 0, 0.2f },
        { "divisions 3: 29400 per step", 44100, 120, 3, 16, 0, 29399, 0, 0.1f },
        { "divisions 3: next step", 44100, 120, 3, 16, 0, 29400, 0, 0.2f },
        { "block at 10000 plays position 1", 44100, 120, 16, 16, 0, 10000, 511, 0.2f },
        { "negative time plays position 0", 44100, 120, 16, 16, 0, -5000, 10, 0.1f },
        { "tempo below 1 counts as 1", 48000, 0.5, 16, 16, 0, 719999, 0, 0.1f },
        { "absurd tempo keeps steps of a sample", 48000, 1e9, 16, 4, 0, 6, 0, 0.3f },
    };
    for (const auto& c : cases)
    {
        SequencerFixture f(c.rate, c.divisions, c.steps, c.direction);
        f.head.bpm = c.bpm;
        // At least 512 samples, and always enough to reach c.sample.
        const auto out = f.run(c.time, juce::jmax(512, c.sample + 1));
        EXPECT_FLOAT_EQ(out[(size_t) c.sample], c.expected) << c.what;
    }
}

TEST(Sequencer, AStoppedTransportIsPlacedByItsPositionAlone)
{
    // The playing flag is not read: a stopped host that holds its position gets the same
    // samples block after block, the same as a playing host at that position.
    SequencerFixture playing(44100.0, 16, 16, 0), stopped(44100.0, 16, 16, 0);
    stopped.head.playing = false;
    const juce::int64 held = 5000; // the block crosses the step boundary at 5512
    const auto reference = playing.run(held, 1024);
    // 5512 − 5000 = 512, so the step changes exactly at sample 512 of this block.
    ASSERT_FLOAT_EQ(reference[511], 0.1f);
    ASSERT_FLOAT_EQ(reference[512], 0.2f);
    for (int block = 0; block < 3; ++block)
    {
        EXPECT_EQ(stopped.run(held, 1024), reference) << "block " << block;
        // After the block, currentStep is the step at its end.
        EXPECT_EQ(stopped.sequencer.currentStep, 1);
    }
}

TEST(Sequencer, RandomDirectionDrawsOncePerPosition)
{
    // Two steps, direction 2; only values 0.1 and 0.2 can appear.
    SequencerFixture f(44100.0, 16, 2, 2);
    std::set<float> seen;
    int changes = 0;
    float previous = -1.0f;
    // Starting at 1 and stepping by 512 makes blocks straddle step boundaries.
    for (juce::int64 t = 1; t < 44100 * 4; t += 512)
    {
        const auto out = f.run(t, 512);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const float v = out[i];
            seen.insert(v);
            if (previous >= 0.0f && v != previous)
            {
                ++changes;
                // a change may happen only at a step boundary
                EXPECT_EQ((t + (juce::int64) i) % 5512, 0) << t;
            }
            previous = v;
        }
    }
    EXPECT_LE(seen.size(), 2u);
    EXPECT_TRUE(seen.count(0.1f) + seen.count(0.2f) == seen.size());
    // About 32 positions in four seconds, so at least one change is expected.
    EXPECT_GT(changes, 0);
}

TEST(Sequencer, WithoutPlayHeadEveryBlockStartsAtZero)
{
    SequencerFixture f(44100.0, 16, 16, 0);
    for (int block = 0; block < 5; ++block)
    {
        // Without a play head, time counts from zero in every block, so step 0 plays throughout.
        const auto out = f.run(0, 512, false);
        for (float v : out)
            ASSERT_FLOAT_EQ(v, 0.1f);
    }
    EXPECT_EQ(f.sequencer.currentStep, 0);
}

TEST(Sequencer, ZeroSamplesWriteNothing)
{
    SequencerFixture f(44100.0, 16, 16, 0);
    f.run(20000, 16);
    // 20000 + 15 = 20015 lies in step 3 (20015 / 5512).
    const int step = f.sequencer.currentStep;
    float untouched = 42.0f;
    f.head.timeInSamples = 0;
    // An empty render must neither write to the buffer nor move currentStep.
    f.sequencer.perform(&untouched, 0, &f.head);
    EXPECT_EQ(untouched, 42.0f);
    EXPECT_EQ(f.sequencer.currentStep, step);
}

//==============================================================================
struct BlockParams
{
    // These atomics stand in for parameter values that the block reads through pointers; they are
    // declared before block, so they are built before it and destroyed after it.
    std::atomic<float> x { 0.25f }, y { 0.75f }, bypass { 0.0f };
    std::atomic<float> xActive { 0.0f }, xDivisions { 16.0f }, xSteps { 16.0f }, xDirection { 0.0f };
    std::atomic<float> yActive { 0.0f }, yDivisions { 16.0f }, ySteps { 16.0f }, yDirection { 0.0f };
    Quorvane::EffectBlock block { &x, &y, &bypass, { &xActive, &xDivisions, &xSteps, &xDirection },
                                  { &yActive, &yDivisions, &ySteps, &yDirection } };
};

TEST(EffectBlock, TypeValueIsRoundedAndClamped)
{
    // The value is rounded to the nearest index and clamped to 0..23; NaN gives 0.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.4f, 0 }, { 9.6f, 10 }, { 23.4f, 23 },
                                            { 30.0f, 23 }, { -4.0f, 0 }, { std::nanf(""), 0 } };
    for (const auto& [value, index] : cases)
        EXPECT_EQ(Quorvane::EffectBlock::typeIndex(value), index) << value;
}

TEST(EffectBlock, BuildsEveryTypeUpFront)
{
    BlockParams p;
    ASSERT_EQ(p.block.effects.size(), 24u);
    // typeid of the dereferenced pointer checks the dynamic type: slot 0 is the plain base
    // EffectProcessor.
    EXPECT_EQ(typeid(*p.block.effects[0]), typeid(Quorvane::EffectProcessor));
    ASSERT_EQ(p.block.sequencers.size(), 2u);
    EXPECT_EQ(p.block.controlBuffer.getNumChannels(), 2);
}

TEST(EffectBlock, ControlsComeFromPadOrSequencer)
{
    BlockParams p;
    p.block.prepare(48000.0, 256);
    // Y's sequencer holds 0.9 everywhere and Y is active, so channel 1 reads it while channel 0
    // keeps the pad's 0.25.
    p.block.sequencers[1].steps.assign(16, 0.9f);
    p.yActive = 1.0f;
    FakePlayHead head;
    auto buffer = makeNoise(256);
    p.block.render(buffer, 0.0f, &head);
    EXPECT_FLOAT_EQ(p.block.controlBuffer.getSample(0, 255), 0.25f);
    EXPECT_FLOAT_EQ(p.block.controlBuffer.getSample(1, 255), 0.9f);

    // No glide: the new pad value is already in place at sample 0.
    p.x = 0.5f; // a new pad value reaches the whole block
    p.block.render(buffer, 0.0f, &head);
    EXPECT_FLOAT_EQ(p.block.controlBuffer.getSample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(p.block.controlBuffer.getSample(0, 255), 0.5f);
}

TEST(EffectBlock, BypassFreezesControlsAndSequencers)
{
    BlockParams p;
    p.block.prepare(48000.0, 512);
    for (int k = 0; k < 16; ++k)
        p.block.sequencers[0].steps[(size_t) k] = (float) k / 16.0f;
    p.xActive = 1.0f;
    FakePlayHead head;
    auto buffer = makeNoise(512);
    head.timeInSamples = 3000;
    // The render at time 3000 gives the reference control value and step.
    p.block.render(buffer, 1.0f, &head);
    const float control = p.block.controlBuffer.getSample(0, 100);
    const int step = p.block.sequencers[0].currentStep;

    p.bypass = 1.0f;
    head.timeInSamples = 9000;
    const auto input = makeNoise(512, 1.0f, 4);
    auto bypassed = input;
    // When bypassed, the audio passes unchanged; the control buffer and the step stay frozen
    // although time moved to 9000.
    p.block.render(bypassed, 1.0f, &head);
    EXPECT_TRUE(identical(bypassed, input));
    EXPECT_EQ(p.block.controlBuffer.getSample(0, 100), control);
    EXPECT_EQ(p.block.sequencers[0].currentStep, step);
}

} // namespace
