/*
 * Checks the frame shared by the effect processors. The tests cover how the play head's tempo
 * reaches the state, expected to default to 120 and clamp to 20..999. A processor that was never
 * reset must leave its audio untouched and report an error until reset. One long block must render
 * like 96-sample pieces, and THRU must be bit-exact. Further tests cover PanAmp's settled gains,
 * its fade-in and its resting shortcut, plus the accuracy of the curve function. controls builds
 * the two per-sample control channels that process takes, X in channel 0 and Y in channel 1.
 */
#include "dsp/EffectTypes.h"
#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

juce::AudioBuffer<float> controls(float x, float y, int n)
{
    juce::AudioBuffer<float> c(2, n);
    juce::FloatVectorOperations::fill(c.getWritePointer(0), x, n);
    juce::FloatVectorOperations::fill(c.getWritePointer(1), y, n);
    return c;
}

TEST(EffectFrame, TempoReachesTempoKernelsClamped)
{
    struct Case { const char* what; bool hasPlayHead, hasPosition, hasTempo; double bpm; double expected; };
    const Case cases[] = {
        { "no play head", false, true, true, 90.0, 120.0 },
        { "no position", true, false, true, 90.0, 120.0 },
        { "no tempo", true, true, false, 90.0, 120.0 },
        { "plain", true, true, true, 90.0, 90.0 },
        { "too slow", true, true, true, 10.0, 20.0 },
        { "too fast", true, true, true, 1200.0, 999.0 },
        { "single precision", true, true, true, 133.3, (double) 133.3f },
    };
    for (const auto& c : cases)
    {
        Quorvane::PingPongProcessor processor;
        processor.reset(44100.0, 64);
        FakePlayHead head;
        head.hasPosition = c.hasPosition;
        head.hasTempo = c.hasTempo;
        head.bpm = c.bpm;
        auto buffer = makeSilence(64);
        processor.process(buffer, controls(0.5f, 0.5f, 64), c.hasPlayHead ? &head : nullptr);
        EXPECT_DOUBLE_EQ(processor.getState().tempo, c.expected) << c.what;
    }
}

TEST(EffectFrame, MissingBuffersKeepAudioAndStickUntilReset)
{
    Quorvane::PanAmpProcessor processor; // never reset: its double buffers have no storage
    const auto input = makeNoise(64);
    auto buffer = input;
    processor.process(buffer, controls(0.5f, 1.0f, 64), nullptr);
    EXPECT_TRUE(identical(buffer, input));
    EXPECT_EQ(processor.getState().errorCode, 101);

    // Only reset clears the error code; later process calls alone would leave it set.
    processor.reset(44100.0, 64);
    EXPECT_EQ(processor.getState().errorCode, 0);
    processor.process(buffer, controls(0.5f, 1.0f, 64), nullptr);
    EXPECT_FALSE(identical(buffer, input));
}

TEST(EffectFrame, LongBlocksRenderLikePieces)
{
    Quorvane::PanAmpProcessor whole, pieces;
    whole.reset(48000.0, 64);
    pieces.reset(48000.0, 64);
    auto a = makeNoise(1000);
    auto b = a;
    juce::AudioBuffer<float> c(2, 1000);
    // X ramps from 0 to 0.999 and Y falls from 1 to 0.5005, so the smoothers move throughout and
    // any seam at a piece boundary would show.
    for (int i = 0; i < 1000; ++i)
    {
        c.setSample(0, i, (float) i / 1000.0f);
        c.setSample(1, i, 1.0f - (float) i / 2000.0f);
    }

    whole.process(a, c, nullptr);
    for (int start = 0; start < 1000; start += 96)
    {
        const int len = juce::jmin(96, 1000 - start);
        // Each piece aliases b's storage at offset start, so processing it writes straight into b.
        // The 1000 samples split into ten pieces of 96 and one of 40.
        juce::AudioBuffer<float> piece(b.getArrayOfWritePointers(), 2, start, len);
        const juce::AudioBuffer<float> pieceControls(const_cast<float* const*>(c.getArrayOfReadPointers()), 2, start, len);
        pieces.process(piece, pieceControls, nullptr);
    }
    EXPECT_TRUE(identical(a, b));
}

TEST(EffectFrame, ThruIsBitExact)
{
    auto thru = Quorvane::createEffectProcessor(Quorvane::thru);
    thru->reset(44100.0, 512);
    const auto input = makeNoise(512);
    auto buffer = input;
    thru->process(buffer, controls(0.7f, 0.2f, 512), nullptr);
    EXPECT_TRUE(identical(buffer, input));
}

TEST(PanAmp, SettledGains)
{
    struct Case { float x, y; float left, right; };
    const float a = 1.5f * std::pow(0.5f, 1.5f);
    const Case cases[] = {
        { 0.5f, 1.0f, 1.5f, 1.5f },   // centre, full level
        { 0.5f, 0.0f, 0.0f, 0.0f },   // silent at Y = 0
        { 1.0f, 1.0f, 0.0f, 1.5f },   // hard right: left silent
        { 0.0f, 1.0f, 1.5f, 0.0f },   // hard left: right silent
        { 0.5f, 0.5f, a, a },         // level curve: 0.530
        { 0.75f, 1.0f, 0.75f, 1.5f }, // balance only attenuates one side
    };
    for (const auto& c : cases)
    {
        Quorvane::PanAmpProcessor processor;
        processor.reset(48000.0, 512);
        const auto ctl = controls(c.x, c.y, 512);
        auto buffer = makeConstant(1.0f, 512);
        for (int i = 0; i < 400; ++i) // about 4 s: far beyond the 60 ms smoothing
        {
            buffer = makeConstant(1.0f, 512);
            processor.process(buffer, ctl, nullptr);
        }
        EXPECT_NEAR(buffer.getSample(0, 511), c.left, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(buffer.getSample(1, 511), c.right, 1e-4) << c.x << "," << c.y;
    }
}

TEST(PanAmp, FadesInAfterReset)
{
    Quorvane::PanAmpProcessor processor;
    processor.reset(48000.0, 4096);
    auto buffer = makeConstant(1.0f, 4096);
    processor.process(buffer, controls(0.5f, 1.0f, 4096), nullptr);
    // Both controls start from 0: the first sample is all but silent, and after one time constant
    // (2880 samples) the level has covered about 63 % of its way.
    EXPECT_NEAR(buffer.getSample(1, 0), 0.0f, 1e-6f);
    // The time constant of 2880 samples is 60 ms at 48 kHz. 1 - e^-1 ≈ 0.632, and the level curve
    // gives 1.5 × 0.632^1.5 ≈ 0.754.
    const double level = 1.0 - std::exp(-1.0);
    EXPECT_NEAR(buffer.getSample(0, 2880), 1.5 * std::pow(level, 1.5), 0.01);
    EXPECT_LT(buffer.getSample(0, 100), buffer.getSample(0, 2000));
}

} // namespace

namespace
{

TEST(PanAmp, RestingShortcutMatchesPerSampleMaths)
{
    // Once the smoothers settle the kernel takes a per-block shortcut; it must produce what the
    // per-sample formula gives, sample for sample.
    Quorvane::PanAmpProcessor processor;
    processor.reset(48000.0, 512);
    const float x = 0.62f, y = 0.83f;
    auto settle = makeNoise(512);
    for (int i = 0; i < 2000; ++i) // far past the point where the smoothers stop moving
        processor.process(settle, controls(x, y, 512), nullptr);

    const auto& s = processor.getState();
    // The settled smoother values are read back, so the expectation uses exactly what the kernel
    // holds.
    const double pan = s.pan, level = s.level;
    const auto input = makeNoise(512, 1.0f, 21);
    auto buffer = input;
    processor.process(buffer, controls(x, y, 512), nullptr);

    // The per-sample formula is a level curve of 1.5 × level^1.5 and a balance that attenuates
    // only the side away from the pan. Worked: pan 0.62 gives gL = 2 × 0.38 = 0.76 and gR = 1.
    const double a = 1.5 * std::pow(level, 1.5);
    const double gL = pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0;
    const double gR = pan > 0.5 ? 1.0 : 2.0 * pan;
    for (int i = 0; i < 512; ++i)
    {
        // The product is formed in double and rounded to float once, so the shortcut must match
        // that rounding exactly.
        ASSERT_EQ(buffer.getSample(0, i), (float) ((double) input.getSample(0, i) * gL * a)) << i;
        ASSERT_EQ(buffer.getSample(1, i), (float) ((double) input.getSample(1, i) * gR * a)) << i;
    }
}

TEST(ScalarOperations, FastCurveExponentStaysWithinTolerance)
{
    for (int i = 0; i <= 10000; ++i)
    {
        const double v = i / 10000.0;
        const double exact = 0.25 + 1.25 * std::pow(v, 1.5);
        // The 0.25 floor keeps exact above zero, so the relative tolerance never collapses to 0.
        // The sweep runs from 0.25 at v = 0 to 1.5 at v = 1.
        ASSERT_NEAR(Quorvane::curve(v, 0.25, 1.5, 1.5), exact, 1e-12 * std::abs(exact)) << v;
    }
}

} // namespace
