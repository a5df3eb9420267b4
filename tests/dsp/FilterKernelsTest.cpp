// LPF, HPF, BPF and SCREAMO: what the resonant core does to sines, how X and Y map to cutoff
// and Q, and cores that start at rest after a reset.

#include "dsp/EffectTypes.h"
#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace Quorvane;

namespace
{

constexpr double rate = 48000.0;

/** Gain of an effect for a sine once its controls have settled (the last quarter second of 1.5 s). */
float sineGain(int type, float x, float y, double frequency, float amplitude = 0.1f)
{
    auto effect = createEffectProcessor(type);
    effect->reset(rate, 512);
    auto buffer = makeSine(frequency, rate, 72000, amplitude);
    processEffect(*effect, buffer, x, y);
    return rms(buffer, 0, 60000, 12000) / (amplitude / std::sqrt(2.0f));
}

TEST(ResonantFilters, ShapeTheSpectrumAroundTheCutoff)
{
    // X = 0.5 puts the cutoff at 100 + 10900 / 4 = 2825 Hz.
    struct Case { int type; const char* name; double frequency; float low, high; };
    const Case cases[] = {
        { lowpass, "LPF passes", 200.0, 0.9f, 1.1f },
        { lowpass, "LPF cuts", 8000.0, 0.0f, 0.2f },
        { highpass, "HPF cuts", 200.0, 0.0f, 0.05f },
        { highpass, "HPF passes", 8000.0, 0.85f, 1.1f },
    };
    for (const auto& c : cases)
    {
        const float gain = sineGain(c.type, 0.5f, 0.0f, c.frequency);
        EXPECT_GE(gain, c.low) << c.name;
        EXPECT_LE(gain, c.high) << c.name;
    }

    const float atCutoff = sineGain(bandpass, 0.5f, 0.5f, 2825.0);
    EXPECT_GT(atCutoff, 2.0f * sineGain(bandpass, 0.5f, 0.5f, 700.0)) << "BPF peaks at its cutoff";
    EXPECT_GT(atCutoff, 2.0f * sineGain(bandpass, 0.5f, 0.5f, 11300.0)) << "BPF peaks at its cutoff";
    EXPECT_GT(sineGain(lowpass, 0.5f, 1.0f, 2825.0), 2.0f * sineGain(lowpass, 0.5f, 0.0f, 2825.0))
        << "Y raises the resonance";
}

TEST(ResonantFilters, XSetsTheCutoffAndYTheQTamedAtLowCutoffs)
{
    // q comes back from h - g = 2 / q.
    struct Case { float x, y; double cutoff, q; };
    const Case cases[] = {
        { 0.0f, 0.0f, 100.0, 0.156 },   // k1 = 0.056 + 0.1
        { 1.0f, 0.0f, 11000.0, 1.0 },   // k1 = 1 above 1607 Hz
        { 0.0f, 1.0f, 100.0, 12 * 0.156 },
        { 1.0f, 1.0f, 11000.0, 12.0 },
    };
    for (const auto& c : cases)
    {
        LowpassProcessor filter;
        filter.reset(rate, 512);
        auto buffer = makeSilence(rate * 6);
        processEffect(filter, buffer, c.x, c.y);
        const auto& controls = filter.getState().controls;
        EXPECT_NEAR(controls.cutoff, c.cutoff, 1e-6 * c.cutoff) << c.x << "," << c.y;
        const auto k = controls.current();
        EXPECT_NEAR(2.0 / (k.eh[0] / k.e[0] - 0.5 * k.twoG[0]), c.q, 1e-6 * c.q) << c.x << "," << c.y;
    }
}

TEST(ResonantFilters, EveryCoreStartsAtRestAfterAReset)
{
    // The first cutoffs sit at the lower clamp of 60 Hz while the smoothing rises from 0.
    HighpassProcessor probe;
    probe.reset(rate, 512);
    auto one = makeSilence(1);
    processEffect(probe, one, 0.5f, 0.5f);
    const double g60 = std::tan(juce::MathConstants<double>::pi * 60.0 / rate);
    const auto k = probe.getState().controls.current();
    EXPECT_NEAR(0.5 * k.twoG[0], g60, 1e-12 * g60);
    const double e = k.e[0];

    // A step of 0.5 into cores at rest, after noise and a reset: the high-pass passes it whole
    // at first, the low-pass taps rise from 0. A charged integrator puts out about 1 at once.
    struct Case { int type; const char* name; float first, tolerance; };
    const Case cases[] = {
        { lowpass, "LPF rises from 0", 0.0f, 1e-4f },
        { highpass, "HPF starts at 0.5 E", (float) (0.5 * e), 1e-6f },
        { bandpass, "BPF starts near 0.5 E g", (float) (0.5 * e * g60 * 1.04), 1e-5f },
        { screamo, "SCREAMO rises from 0", 0.0f, 1e-4f },
    };
    for (const auto& c : cases)
    {
        auto effect = createEffectProcessor(c.type);
        effect->reset(rate, 512);
        auto noise = makeNoise(4800);
        processEffect(*effect, noise, 0.9f, 1.0f);
        effect->reset(rate, 512);

        auto step = makeConstant(0.5f, 64);
        processEffect(*effect, step, 0.5f, 0.5f);
        EXPECT_NEAR(step.getSample(0, 0), c.first, c.tolerance) << c.name;
        EXPECT_EQ(step.getSample(0, 0), step.getSample(1, 0)) << c.name;
    }
}

TEST(Screamo, DrivenFullScaleInputStaysWithinTheFinalTanh)
{
    auto effect = createEffectProcessor(screamo);
    effect->reset(rate, 512);
    auto buffer = makeSquare(100, 48000);
    processEffect(*effect, buffer, 1.0f, 0.0f);
    EXPECT_LE(peak(buffer), 1.0f);
    EXPECT_GT(rms(buffer, 0, 24000, 24000), 0.5f);

    // Y drives the input harder: a quiet sine comes out louder and squarer.
    const float quiet = sineGain(screamo, 0.3f, 0.0f, 200.0, 0.05f);
    const float driven = sineGain(screamo, 0.3f, 1.0f, 200.0, 0.05f);
    EXPECT_GT(driven, 2.0f * quiet);
}

} // namespace
