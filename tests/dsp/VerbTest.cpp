#include "dsp/kernels/Verb.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

float firstNonZero(const juce::AudioBuffer<float>& b, int channel, int from)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (b.getSample(channel, i) != 0.0f)
            return (float) i;
    return -1.0f;
}

TEST(Verb, WetOnlyAtYOneAndNothingBeforeThePredelayAndShortestTap)
{
    Quorvane::VerbProcessor verb;
    verb.reset(48000.0, 512);
    auto settle = makeSilence(96000);
    processEffect(verb, settle, 0.5f, 1.0f);

    auto buffer = makeImpulse(4000);
    processEffect(verb, buffer, 0.5f, 1.0f);

    // The impulse itself is gone (dry 0). The 10 ms predelay (480 samples) is followed by the
    // allpasses' direct paths, so the first echo comes from the shortest output tap into the
    // tank's long delays: 266 samples on the left, 353 on the right.
    EXPECT_LT(std::abs(buffer.getSample(0, 0)), 1e-6f);
    EXPECT_EQ(firstNonZero(buffer, 0, 1), 480.0f + 266.0f);
    EXPECT_EQ(firstNonZero(buffer, 1, 1), 480.0f + 353.0f);
}

TEST(Verb, DecaySetsTheTailAndEveryTailDiesAway)
{
    const int rate = 48000;
    double early[2] {}, late[2] {};
    for (int xIndex = 0; xIndex < 2; ++xIndex)
    {
        Quorvane::VerbProcessor verb;
        verb.reset(rate, 512);
        auto settle = makeSilence(rate);
        processEffect(verb, settle, (float) xIndex, 1.0f);
        auto buffer = makeImpulse(rate * 21);
        processEffect(verb, buffer, (float) xIndex, 1.0f);
        early[xIndex] = rms(buffer, 0, rate, rate);
        late[xIndex] = rms(buffer, 0, rate * 20, rate);
    }

    // X = 0 (decay 0.01): a short burst, gone within a second; X = 1 (0.88): a tail still
    // around -60 dB after a second that keeps falling.
    EXPECT_LT(early[0], 1e-7);
    EXPECT_GT(early[1], 1e-4);
    EXPECT_LT(late[1], early[1] * 1e-6);
}

TEST(Verb, DyingTailEndsInExactZeros)
{
    // Without the host's denormal protection: the kernel's own flushing must bring every line
    // to exact zeros once the tail is gone, rather than leaving it circulating in denormals.
    Quorvane::Verb::State verb;
    resetKernel(verb, 48000.0);
    KernelSignals impulse(48000, 0.0, 1.0);
    impulse.l[0] = impulse.r[0] = 1.0;
    runKernel(verb, impulse);
    KernelSignals silence(48000 * 10, 0.0, 1.0);
    KernelOutput out;
    for (int seconds = 0; seconds < 120; seconds += 10)
        out = runKernel(verb, silence);

    for (const auto* line : { &verb.predelay, &verb.diffuser1, &verb.diffuser2, &verb.diffuser3, &verb.diffuser4,
                              &verb.a1, &verb.a2, &verb.a3, &verb.a4, &verb.b1, &verb.b2, &verb.b3, &verb.b4 })
        for (int64_t i = 0; i < line->size; ++i)
            ASSERT_EQ(line->memory[i], 0.0) << i;
    EXPECT_EQ(out.l.back(), 0.0);
}

} // namespace
