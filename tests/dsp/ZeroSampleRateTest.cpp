// A host that announces a sample rate of 0 must not drive a kernel into a division by zero or a
// conversion of infinity to an integer: the effects stay quiet and finite.

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

TEST(ZeroSampleRate, KernelsStayFiniteAndComeBackAtARealRate)
{
    struct Case
    {
        int type;
        float bound; // largest output magnitude at rate 0
    };
    using namespace Quorvane;
    const Case cases[] = {
        // Rate-dependent kernels.
        { ring, 1.0f }, { ringTrasher, 1.0f }, { transient, 1.0f }, { verb, 1.0f }, { vowel, 1.0f }, { spectre, 1.0f },
        // Filters, equalisers and shapers, whose coefficients divide by the rate.
        { lowpass, 4.0f }, { highpass, 4.0f }, { bandpass, 4.0f }, { screamo, 4.0f }, { peakEQ, 4.0f },
        { notchEQ, 4.0f }, { saturate, 4.0f }, { fold, 4.0f }, { lofi, 4.0f },
    };
    for (const auto& c : cases)
    {
        auto effect = createEffectProcessor(c.type);
        effect->reset(0.0, 256);
        auto buffer = makeNoise(4096, 1.0f, 12);
        processEffect(*effect, buffer, 0.7f, 1.0f, 256);
        EXPECT_TRUE(allFinite(buffer)) << effectName(c.type);
        EXPECT_LE(peak(buffer), c.bound) << effectName(c.type);
        auto moved = makeNoise(4096, 1.0f, 3);
        processEffect(*effect, moved, 0.7f, 0.6f, 256);
        EXPECT_TRUE(allFinite(moved)) << effectName(c.type);
        EXPECT_LE(peak(moved), c.bound) << effectName(c.type);

        // And back to a real rate afterwards.
        effect->reset(48000.0, 512);
        auto after = makeNoise(4096, 1.0f, 13);
        processEffect(*effect, after, 0.7f, 1.0f);
        EXPECT_TRUE(allFinite(after)) << effectName(c.type);
    }
}

} // namespace
