// A host that announces a sample rate of 0 must not drive a kernel into a division by zero or a
// conversion of infinity to an integer: the effects stay quiet and finite.

#include "dsp/EffectTypes.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

TEST(ZeroSampleRate, RateDependentKernelsStayFinite)
{
    const int types[] = { Quorvane::ring, Quorvane::ringTrasher, Quorvane::transient, Quorvane::verb,
                          Quorvane::vowel, Quorvane::spectre };
    for (int type : types)
    {
        auto effect = Quorvane::createEffectProcessor(type);
        effect->reset(0.0, 512);
        auto buffer = makeNoise(4096, 1.0f, 12);
        processEffect(*effect, buffer, 0.7f, 1.0f);
        EXPECT_TRUE(allFinite(buffer)) << type;
        EXPECT_LE(peak(buffer), 1.0f) << type;

        // And back to a real rate afterwards.
        effect->reset(48000.0, 512);
        auto after = makeNoise(4096, 1.0f, 13);
        processEffect(*effect, after, 0.7f, 1.0f);
        EXPECT_TRUE(allFinite(after)) << type;
    }
}

} // namespace
