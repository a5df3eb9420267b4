// Samples a broken plug-in or host upstream can send: NaN, infinity, absurdly loud bursts.

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

TEST(HostileInput, BadSamplesAreHeardAsSilenceInEverySlotOfEveryEffect)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256, length = 24000;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // One NaN in the left channel, one infinity in the right, then a burst of 1e30 in both.
    struct Bad
    {
        int channel, start, length;
        float value;
    };
    const Bad bad[] = { { 0, 2005, 1, nan }, { 1, 6001, 1, -inf }, { 0, 9000, 300, 1e30f }, { 1, 9000, 300, -1e30f } };
    const auto clean = makeNoise(length, 0.5f, 4);
    auto hostile = clean, silenced = clean;
    for (const auto& b : bad)
    {
        for (int i = b.start; i < b.start + b.length; ++i)
        {
            hostile.setSample(b.channel, i, b.value);
            silenced.setSample(b.channel, i, 0.0f);
        }
    }

    // The output must be what a processor that got silence in their place gives: finite
    // throughout, and no effect keeps anything of them.
    FakePlayHead headA, headB;
    auto a = makePreparedProcessor(rate, blockSize, &headA);
    auto b = makePreparedProcessor(rate, blockSize, &headB);
    for (int type = 0; type < Quorvane::numEffectTypes; ++type)
    {
        for (int slot = 0; slot < 6; ++slot)
        {
            for (auto* p : { a.get(), b.get() })
            {
                for (int s = 0; s < 6; ++s)
                    setParameter(*p, "fx_type_ctl_" + juce::String(s), s == slot ? (float) type : 0.0f);
                setParameter(*p, "Dry_Wet", 70.0f);
                p->prepareToPlay(rate, blockSize);
            }
            auto outA = hostile, outB = silenced;
            renderInBlocks(*a, outA, blockSize, &headA);
            renderInBlocks(*b, outB, blockSize, &headB);

            EXPECT_TRUE(allFinite(outA)) << "type " << type << " in slot " << slot;
            EXPECT_TRUE(identical(outA, outB)) << "type " << type << " in slot " << slot;
        }
    }
}

TEST(HostileInput, AnySampleRateAHostCanAskFor)
{
    // The whole processor, the DC blocker and the mix included, with a sequenced effect in every
    // slot at the ends of the rates a host can ask for.
    for (double rate : { 1.0, 40.0, 768000.0 })
    {
        FakePlayHead head;
        auto p = makePreparedProcessor(rate, 512, &head);
        const int types[] = { Quorvane::lowpass, Quorvane::phased, Quorvane::chore, Quorvane::screamo,
                              Quorvane::verb, Quorvane::vowel };
        for (int s = 0; s < 6; ++s)
        {
            setParameter(*p, "fx_type_ctl_" + juce::String(s), (float) types[s]);
            setParameter(*p, "x_seq_active_" + juce::String(s), 1.0f);
        }
        p->prepareToPlay(rate, 512);
        auto buffer = makeNoise(std::max(8192, (int) rate), 1.0f, 6);
        renderInBlocks(*p, buffer, 512, &head);
        EXPECT_TRUE(allFinite(buffer)) << rate;
        EXPECT_LT(peak(buffer), 1e4f) << rate; // far beyond any gain of the chain, far below a divergence
    }
}

} // namespace
