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

/** RING TRASHER written sample by sample as it reads, reading the table through value(). */
KernelOutput plainTrasher(const KernelSignals& in, double sampleRate = rate)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    CosineTable table;
    const double c = slideCoefficient(60.0, sampleRate), k = 1.0 / sampleRate;
    double mix = 0.0, phase = 0.0, knee = 0.0;
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        mix = smooth(mix, in.y[i], c);
        phase = wrapUnit(phase + k * noteToHz(curve(in.x[i], 36.0, 107.0, 1.0)));
        knee = smooth(knee, 0.98, c);
        const double m = clampValue(knee, 0.0, 1.0);
        const double q = phase < m ? safeDivide(phase, m) : (m != 1.0 ? 1.0 - (phase - m) / (1.0 - m) : phase);
        const double t = table.value(phaseFromFraction(q));
        out.l[i] = in.l[i] + (std::sin(20.0 * in.l[i]) * t - in.l[i]) * mix;
        out.r[i] = in.r[i] + (std::sin(20.0 * in.r[i]) * t - in.r[i]) * mix;
    }
    return out;
}

TEST(RingTrasher, FollowsThePlainFormulaWhileTheKneeGlides)
{
    // From a reset: the knee glides from 0 to 0.98 while X moves; a small signal on the left,
    // a full-scale one (folded through the sine) on the right.
    KernelSignals in(96000, 0.0, 1.0);
    for (int i = 0; i < in.size(); ++i)
    {
        in.l[(size_t) i] = 1e-3 * std::sin(i * 0.01);
        in.r[(size_t) i] = std::sin(i * 0.003);
        in.x[(size_t) i] = i < 48000 ? 0.3 : 0.3 + 0.5 * (i - 48000) / 48000.0;
    }
    Quorvane::RingTrasher::State trasher;
    resetKernel(trasher, rate);
    const auto out = runKernel(trasher, in, 100);
    const auto plain = plainTrasher(in);
    EXPECT_LT(maxDifference(out.l, plain.l), 1e-12);
    EXPECT_LT(maxDifference(out.r, plain.r), 1e-12);
}

TEST(RingTrasher, FollowsThePlainFormulaOverSweptNoise)
{
    // 10 s of full-scale noise with X and Y swept sample by sample, then held a block at a time.
    // A fused multiply-add in the phase step (AVX2 machines) now and then moves the 32-bit table
    // phase by one step: about 1.5e-9 at full scale.
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        KernelSignals in((int) (10.0 * sampleRate));
        juce::Random random(9);
        for (int i = 0; i < in.size(); ++i)
        {
            const auto k = (size_t) i;
            const double t = i / sampleRate, held = (i / 512) * 512 / sampleRate;
            in.l[k] = 2.0 * random.nextDouble() - 1.0;
            in.r[k] = 2.0 * random.nextDouble() - 1.0;
            const double u = t < 5.0 ? t : held;
            in.x[k] = 0.5 + 0.5 * std::sin(1.3 * u);
            in.y[k] = 0.5 + 0.5 * std::cos(0.7 * u);
        }
        Quorvane::RingTrasher::State trasher;
        resetKernel(trasher, sampleRate);
        const auto out = runKernel(trasher, in, 512);
        const auto plain = plainTrasher(in, sampleRate);
        EXPECT_LT(maxDifference(out.l, plain.l), 1e-8) << sampleRate;
        EXPECT_LT(maxDifference(out.r, plain.r), 1e-8) << sampleRate;
    }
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
