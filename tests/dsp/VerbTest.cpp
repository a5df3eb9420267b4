/*
 * Tests the reverb kernel and its processor. PlainVerb rebuilds the same network one sample at a
 * time: a predelay, four input allpass diffusers and two cross-fed tank branches, with every fixed
 * tap read through readStep. The kernel must match it to 1e-12 on noise with moving controls,
 * across several rates and block sizes. Other tests drive VerbProcessor and the raw kernel to
 * check that Y = 1 is wet only, when the first echoes arrive, how X sets the tail length, and that
 * the kernel's own denormal flushing leaves every line at exact zeros.
 */
#include "dsp/kernels/Verb.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

/** The reverb written sample by sample, every tap through readStep, as plainly as it reads. */
struct PlainVerb
{
    double sr;
    // State carried from sample to sample. mix and decay start at 0 and slide toward their
    // targets. filter, dampA and dampB are one-pole lowpass memories.
    double decay = 0, mix = 0, filter = 0, dampA = 0, dampB = 0;
    // Unsigned 32-bit phases wrap at 2^32, which is one oscillator cycle. The factor 2^32 / sr at
    // 143 turns hertz into phase steps.
    uint32_t phaseA = 0, phaseB = 0;
    Quorvane::CosineTable table;
    // Named like the kernel's lines (diffuser1..4 correspond to d1..d4), so a tap mismatch shows
    // up as a per-line difference.
    Quorvane::Delay pre, d1, d2, d3, d4, a1, a2, a3, a4, b1, b2, b3, b4;

    // The line lengths are fixed sample counts and do not scale with the rate. At 1 kHz the same
    // taps therefore span far longer times than at 48 kHz.
    explicit PlainVerb(double rate) : sr(rate)
    {
        pre.reset(4410);
        d1.reset(142), d2.reset(107), d3.reset(379), d4.reset(277);
        a1.reset(688), a2.reset(4453), a3.reset(1800), a4.reset(3720);
        b1.reset(924), b2.reset(4217), b3.reset(2656), b4.reset(3163);
    }

    // Allpass step: read the delayed value d, write w = input - k d, return d + k w. With an empty
    // line d = 0, so input 1 and k = 0.75 give 0.75. The line is not advanced here; run advances
    // all lines together at 191, after every read and write of the sample.
    static double allpass(Quorvane::Delay& line, double tap, double k, double input)
    {
        const double d = line.readStep(tap);
        const double w = input - k * d;
        line.write(w);
        return d + k * w;
    }

    void run(const KernelSignals& in, KernelOutput& out)
    {
        using namespace Quorvane;
        // One slide coefficient serves both mix and decay. safeDivide keeps the oscillator factor
        // finite at a rate of 0.
        const double c = slideCoefficient(60.0, sr);
        const double factor = safeDivide(4294967296.0, sr);
        for (int i = 0; i < in.size(); ++i)
        {
            const double L = in.l[(size_t) i], R = in.r[(size_t) i];
            mix = smooth(mix, in.y[(size_t) i], c);
            // X maps to a tank feedback from 0.01 to 0.88, the values the decay test relies on.
            // The clamp keeps g within [0, 1].
            decay = smooth(decay, curve(in.x[(size_t) i], 0.01, 0.88, 2.0), c);
            const double g = clampValue(decay, 0.0, 1.0);

            // The predelay is read before it is written. 10 ms is 480 samples at 48 kHz but 220.5
            // at 22.05 kHz, which is why readLinear is used.
            const double u = pre.readLinear(sr * 0.001 * 10.0);
            pre.write(0.5 * (L + R));
            // A one-pole lowpass with coefficient 0.5 on the mono predelayed signal, ahead of the
            // diffusers.
            filter = flushDenormal(filter + 0.5 * (u - filter));
            double x = allpass(d1, 142, 0.75, filter);
            x = allpass(d2, 107, 0.75, x);
            x = allpass(d3, 379, 0.625, x);
            x = allpass(d4, 277, 0.625, x);

            // The oscillators are read at their current phase and then stepped, at 0.07 Hz (A) and
            // 0.1 Hz (B).
            const double mA = table.value(phaseA), mB = table.value(phaseB);
            phaseA += phaseIncrement(0.07, factor);
            phaseB += phaseIncrement(0.1, factor);

            // All output taps are read before any tank line is written this sample. The shortest
            // ones, b2 at 266 on the left and a2 at 353 on the right, set the first-echo times
            // checked below.
            const double left = 0.6
                                * (b2.readStep(266) + b2.readStep(2974) + b4.readStep(1996) - a4.readStep(1066)
                                   - b3.readStep(1913) - a3.readStep(187) - a2.readStep(1990));
            const double right = 0.6
                                 * (a2.readStep(353) + a4.readStep(2673) + a2.readStep(3627) - b3.readStep(335)
                                    - b2.readStep(2111) - b4.readStep(121) - a3.readStep(1228));
            // Each branch's feedback comes from the end of the other branch, b4 into A and a4 into
            // B.
            const double feedA = b4.readStep(3163), feedB = a4.readStep(3720);

            // A modulated allpass whose tap swings 672 ± 16 samples with oscillator B.
            const double ta1 = a1.readLinear(672 + 16 * mB);
            const double wA = x + g * feedA + 0.7 * ta1;
            a1.write(wA);
            a2.write(ta1 - 0.7 * wA);
            // Lowpass damping taken from the end of a2 before the second allpass. It is scaled by
            // g, so decay controls how much recirculates.
            dampA = flushDenormal(0.5 * dampA + 0.5 * a2.readStep(4453));
            const double ta3 = a3.readStep(1800);
            const double wA3 = g * dampA - 0.5 * ta3;
            a3.write(wA3);
            a4.write(ta3 + 0.5 * wA3);

            const double tb1 = b1.readLinear(908 + 16 * mA);
            const double wB = x + g * feedB + 0.7 * tb1;
            b1.write(wB);
            b2.write(tb1 - 0.7 * wB);
            dampB = flushDenormal(0.5 * dampB + 0.5 * b2.readStep(4217));
            const double tb3 = b3.readStep(2656);
            const double wB3 = g * dampB - 0.5 * tb3;
            b3.write(wB3);
            b4.write(tb3 + 0.5 * wB3);

            // Every line advances once per sample, only after all of its reads and writes.
            for (auto* line : { &pre, &d1, &d2, &d3, &d4, &a1, &a2, &a3, &a4, &b1, &b2, &b3, &b4 })
                line->advance();

            // A crossfade: mix 0 gives dry only, 1 gives wet only.
            out.l[(size_t) i] = L + (left - L) * mix;
            out.r[(size_t) i] = R + (right - R) * mix;
        }
    }
};

// Seeded noise, so every run and both paths see identical input. In 3000-sample segments, X holds
// (segment % 5) / 4 when segment % 3 is 0 and otherwise ramps from 0 to 1; i = 9000 is segment 3,
// held at 0.75. Y alternates between a held 1 and a slow sine.
KernelSignals noiseWithMovingControls(int n)
{
    KernelSignals s(n);
    juce::Random random(17);
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] = 2.0 * random.nextDouble() - 1.0;
        s.r[(size_t) i] = 2.0 * random.nextDouble() - 1.0;
        // Held stretches (where the settled shortcut applies) alternate with jumps and ramps.
        const int segment = i / 3000;
        s.x[(size_t) i] = segment % 3 == 0 ? (double) (segment % 5) / 4.0 : (double) (i % 3000) / 3000.0;
        s.y[(size_t) i] = segment % 2 == 0 ? 1.0 : 0.5 + 0.5 * std::sin(i * 0.001);
    }
    return s;
}

TEST(Verb, MatchesThePlainPerSampleFormulation)
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    // 22.05 kHz gives a fractional predelay; 1 kHz a predelay shorter than the kernel's chunks.
    const Case cases[] = { { 48000.0, 512 }, { 44100.0, 37 }, { 22050.0, 1 }, { 1000.0, 100 } };

    for (const auto& c : cases)
    {
        const auto in = noiseWithMovingControls(40000);
        Quorvane::Verb::State kernel;
        // The kernel runs in blocks of blockSize. A size of 1 forces a chunk boundary at every
        // sample.
        resetKernel(kernel, c.rate, c.blockSize);
        const auto fast = runKernel(kernel, in, c.blockSize);

        PlainVerb plain(c.rate);
        // The reference fills its own buffers from the same input.
        KernelOutput reference { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
        plain.run(in, reference);

        // The only difference allowed is the oscillator's fraction taken by a multiplication.
        EXPECT_LT(maxDifference(fast.l, reference.l), 1e-12) << c.rate;
        EXPECT_LT(maxDifference(fast.r, reference.r), 1e-12) << c.rate;
    }
}

} // namespace

namespace
{

// Returns the index of the first non-zero sample at or after from, as a float, or -1 if there is
// none.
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
    // Two seconds of silence let the smoothed mix reach 1 before the impulse, so no dry signal
    // remains.
    auto settle = makeSilence(96000);
    processEffect(verb, settle, 0.5f, 1.0f);

    auto buffer = makeImpulse(4000);
    processEffect(verb, buffer, 0.5f, 1.0f);

    // The impulse itself is gone (dry 0). The 10 ms predelay (480 samples) is followed by the
    // allpasses' direct paths, so the first echo comes from the shortest output tap into the
    // tank's long delays: 266 samples on the left, 353 on the right.
    EXPECT_LT(std::abs(buffer.getSample(0, 0)), 1e-6f);
    // 480 predelay samples plus the 266-sample tap gives 746.
    EXPECT_EQ(firstNonZero(buffer, 0, 1), 480.0f + 266.0f);
    EXPECT_EQ(firstNonZero(buffer, 1, 1), 480.0f + 353.0f);
}

TEST(Verb, DecaySetsTheTailAndEveryTailDiesAway)
{
    // Each run measures RMS over the second second and over the twenty-first.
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
    // The late tail must sit more than 120 dB below the early one.
    EXPECT_LT(late[1], early[1] * 1e-6);
}

TEST(Verb, DyingTailEndsInExactZeros)
{
    // Without the host's denormal protection: the kernel's own flushing must bring every line
    // to exact zeros once the tail is gone, rather than leaving it circulating in denormals.
    Quorvane::Verb::State verb;
    // A raw kernel state with no processor around it, so only the kernel's own flushing acts.
    resetKernel(verb, 48000.0);
    KernelSignals impulse(48000, 0.0, 1.0);
    impulse.l[0] = impulse.r[0] = 1.0;
    // One second with the impulse, then 12 runs of 10 s of silence, 120 s in all.
    runKernel(verb, impulse);
    KernelSignals silence(48000 * 10, 0.0, 1.0);
    KernelOutput out;
    for (int seconds = 0; seconds < 120; seconds += 10)
        out = runKernel(verb, silence);

    // Every sample of every line's memory must be exactly zero, not merely tiny.
    for (const auto* line : { &verb.predelay, &verb.diffuser1, &verb.diffuser2, &verb.diffuser3, &verb.diffuser4,
                              &verb.a1, &verb.a2, &verb.a3, &verb.a4, &verb.b1, &verb.b2, &verb.b3, &verb.b4 })
        for (int64_t i = 0; i < line->size; ++i)
            ASSERT_EQ(line->memory[i], 0.0) << i;
    EXPECT_EQ(out.l.back(), 0.0);
}

} // namespace
