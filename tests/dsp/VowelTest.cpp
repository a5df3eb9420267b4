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

} // namespace
