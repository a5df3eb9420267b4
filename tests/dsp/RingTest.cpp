#include "dsp/kernels/Ring.h"
#include "dsp/kernels/RingTrasher.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

TEST(Ring, MultipliesByACosineThatStartsAtOne)
{
    // X maps to notes 36..107: 65.4 Hz at X = 0, 3951 Hz at X = 1. Y = 1 fades in over 60 ms.
    for (double x : { 0.0, 0.5, 1.0 })
    {
        Quorvane::Ring::State ring;
        resetKernel(ring, rate);
        KernelSignals in(48000, x, 1.0);
        std::fill(in.l.begin(), in.l.end(), 0.5);
        std::fill(in.r.begin(), in.r.end(), -0.25);
        const auto out = runKernel(ring, in, 512);

        const double hz = Quorvane::noteToHz(36.0 + 71.0 * x);
        const double c = 1.0 / 2880.0;
        double worst = 0.0;
        for (int i = 0; i < in.size(); ++i)
        {
            const double mix = 1.0 - std::pow(1.0 - c, i + 1);
            const double h = std::cos(twoPi * hz * i / rate);
            worst = std::max(worst, std::abs(out.l[(size_t) i] - (0.5 + (0.5 * h - 0.5) * mix)));
            worst = std::max(worst, std::abs(out.r[(size_t) i] - (-0.25 + (-0.25 * h + 0.25) * mix)));
        }
        // Table interpolation and the whole-number phase step stay well inside this.
        EXPECT_LT(worst, 1e-4) << x;
    }
    EXPECT_NEAR(Quorvane::noteToHz(36.0), 65.4, 0.01);
    EXPECT_NEAR(Quorvane::noteToHz(107.0), 3951.1, 0.1);
}

TEST(RingTrasher, PhaseDistortionAroundTheKnee)
{
    struct Case
    {
        double phase, knee, q;
    };
    const Case cases[] = {
        { 0.49, 0.98, 0.5 },  // rising over the first 98 % ...
        { 0.99, 0.98, 0.5 },  // ... falling back within the last 2 %
        { 0.25, 0.0, 0.75 },  // knee 0 right after a reset: the phase runs backwards
        { 0.0, 0.0, 1.0 },
        { 0.3, 1.0, 0.3 },    // knee 1: no fall at all
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Quorvane::RingTrasher::distortPhase(c.phase, c.knee), c.q, 1e-12) << c.phase << " " << c.knee;
}

TEST(RingTrasher, SmallInputsGainAboutTwentyFold)
{
    Quorvane::RingTrasherProcessor trasher;
    trasher.reset(rate, 512);
    auto settle = makeSilence(96000);
    processEffect(trasher, settle, 0.0f, 1.0f);

    // sin(20 x) = 20 x for small x; the carrier sweeps -1..1, so the output reaches 20 x.
    auto buffer = makeConstant(1e-4f, 4800);
    processEffect(trasher, buffer, 0.0f, 1.0f);
    EXPECT_NEAR(peak(buffer) / 1e-4f, 20.0f, 0.05f);
}

} // namespace
