#include "dsp/kernels/Vowel.h"
#include "dsp/EffectProcessors.h"
#include "helpers/KernelDriver.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;
using Quorvane::twoPi; // the kernels' digits

/** Frequency response of a band-pass section at hz. */
std::complex<double> response(const Quorvane::Vowel::Coefficients& k, double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -twoPi * hz / rate), z2 = z1 * z1;
    return (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
}

TEST(Vowel, XSelectsTheVowelRoundingHalfAwayFromZero)
{
    const std::pair<double, int> cases[] = { { 0.0, 1 },   { 0.124, 1 }, { 0.125, 2 }, { 0.375, 3 }, { 0.5, 3 },
                                             { 0.625, 4 }, { 0.875, 5 }, { 1.0, 5 },   { -1.0, 1 },  { 2.0, 5 },
                                             { std::nan(""), 1 } };
    for (const auto& [x, vowel] : cases)
        EXPECT_EQ(Quorvane::Vowel::vowelForX(x), vowel) << x;
}

TEST(Vowel, EveryFormantPeaksAtUnityGain)
{
    for (double q : { 2.0, 10.0 })
        for (const auto& row : Quorvane::Vowel::formantTable)
            for (double hz : row)
            {
                const auto k = Quorvane::Vowel::bandPass(Quorvane::Vowel::tuningFor(hz, rate), q);
                EXPECT_NEAR(std::abs(response(k, hz)), 1.0, 1e-9) << hz;
                EXPECT_LT(std::abs(response(k, hz * 1.5)), 0.95) << hz;
            }
}

TEST(Vowel, SmallSineComesOutAsTheSelectedVowelsBandsSum)
{
    // A small sine stays in tanh's linear range: the output amplitude is the gain G = 2 w + 1
    // times the summed response of the selected vowel's three bands. Formant 1 of vowel 1 (X = 0)
    // is 660 Hz, where that band alone is at unity.
    struct Case
    {
        float x, y;
        int vowel;
    };
    const Case cases[] = { { 0.0f, 1.0f, 1 }, { 0.125f, 0.5f, 2 }, { 0.5f, 1.0f, 3 }, { 0.75f, 0.0f, 4 }, { 1.0f, 1.0f, 5 } };
    for (const auto& c : cases)
    {
        Quorvane::VowelProcessor vowel;
        vowel.reset(rate, 512);
        const double hz = Quorvane::Vowel::formantTable[c.vowel - 1][0];
        const float amplitude = 1e-4f;
        auto buffer = makeSine(hz, rate, 96000, amplitude);
        processEffect(vowel, buffer, c.x, c.y);

        const double q = 2.0 + 8.0 * c.y, gain = 2.0 * c.y + 1.0;
        std::complex<double> sum = 0.0;
        for (double f : Quorvane::Vowel::formantTable[c.vowel - 1])
            sum += response(Quorvane::Vowel::bandPass(Quorvane::Vowel::tuningFor(f, rate), q), hz);
        const double expected = gain * std::abs(sum) * amplitude;
        EXPECT_NEAR(peak(buffer, 72000, 24000), expected, expected * 0.01) << c.x;
    }
}

/** VOWEL as it reads, coefficients worked out afresh every sample. */
KernelOutput plainVowel(const KernelSignals& in, double sampleRate)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    const double c = slideCoefficient(60.0, sampleRate);
    double width = 0.0, h[2][3][4] {}; // x1, x2, y1, y2
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        width = smooth(width, in.y[i], c);
        const double w = clampValue(width, 0.0, 1.0);
        const int v = (int) clampValue(roundHalfAway(curve(in.x[i], 1.0, 5.0, 1.0)), 1.0, 5.0);
        const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
        for (int ch = 0; ch < 2; ++ch)
        {
            const double x = ch == 0 ? in.l[i] : in.r[i];
            double sum = 0.0;
            for (int f = 0; f < 3; ++f)
            {
                const double w0 = safeDivide(twoPi * Vowel::formantTable[v - 1][f], sampleRate);
                const double alpha = safeDivide(std::sin(w0) * 0.5, q);
                const double n = safeDivide(1.0, 1.0 + alpha);
                const double b0 = alpha * n, b1 = 0.0, b2 = -alpha * n, a1 = -2.0 * std::cos(w0) * n,
                             a2 = (1.0 - alpha) * n;
                auto& s = h[ch][f];
                const double y = b0 * x + b1 * s[0] + b2 * s[1] - a1 * s[2] - a2 * s[3];
                s[1] = s[0];
                s[0] = flushDenormal(x);
                s[3] = s[2];
                s[2] = flushDenormal(y);
                sum += y;
            }
            (ch == 0 ? out.l : out.r)[i] = std::tanh((2.0 * w + 1.0) * sum);
        }
    }
    return out;
}

TEST(Vowel, CachedCoefficientsMatchThePlainFormula)
{
    // 10 s of noise. Stepped: the narrowest bands (Y = 1) held while X steps through the vowels
    // and their edges, then both swept sample by sample, then both held at a vowel edge.
    // Block-held: X and Y held over whole blocks, as a host's controls are: first from the reset,
    // so the width glides from 0 towards a held Y, then a new value every block.
    constexpr int blockSize = 333;
    for (double sampleRate : { 44100.0, 96000.0 })
        for (const bool blockHeld : { false, true })
        {
            KernelSignals in((int) (10.0 * sampleRate));
            juce::Random random(3);
            for (int i = 0; i < in.size(); ++i)
            {
                const auto k = (size_t) i;
                const double t = i / sampleRate;
                in.l[k] = 2.0 * random.nextDouble() - 1.0;
                in.r[k] = 0.3 * std::sin(i * 0.05);
                if (blockHeld)
                {
                    const double held = (i / blockSize) * blockSize / sampleRate;
                    if (t < 3.0)
                        in.x[k] = 0.6, in.y[k] = 0.7;
                    else
                        in.x[k] = 0.5 + 0.5 * std::sin(1.3 * held), in.y[k] = 0.5 + 0.5 * std::sin(0.7 * held);
                }
                else if (t < 4.0)
                    in.x[k] = (double) ((int) (t * 6.0) % 9) / 8.0, in.y[k] = 1.0;
                else if (t < 8.0)
                    in.x[k] = 0.5 + 0.5 * std::sin(1.7 * t), in.y[k] = 0.5 + 0.5 * std::cos(2.3 * t);
                else
                    in.x[k] = 0.375, in.y[k] = 1.0;
            }
            Quorvane::Vowel::State vowel;
            resetKernel(vowel, sampleRate);
            const auto out = runKernel(vowel, in, blockSize);
            const auto plain = plainVowel(in, sampleRate);
            EXPECT_LT(maxDifference(out.l, plain.l), 1e-12) << sampleRate << " " << blockHeld;
            EXPECT_LT(maxDifference(out.r, plain.r), 1e-12) << sampleRate << " " << blockHeld;
        }
}

} // namespace
