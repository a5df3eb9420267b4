/*
 * Checks the DC blocker three ways: against the same recursion in double precision, for stability
 * over a wide span of sample rates (zero and negative included), and for recovery after a
 * non-finite sample. Each run is a fresh filter prepared for a rate and fed blocks of varied
 * length. The static stereoInWideRegisters flag chooses which stereo path is measured and is
 * restored after each run.
 */
#include "helpers/TestSupport.h"
#include "processor/DCFilter.h"

#include <gtest/gtest.h>

using namespace testing_support;
using juce::ScopedValueSetter;

namespace
{

/** The blocker's formula, y[n] = R y[n-1] + x[n] - x[n-1], in double from a fresh state. */
std::vector<double> exactBlocker(const float* x, int n, float R)
{
    std::vector<double> y((size_t) n);
    double x1 = 0.0, y1 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // A constant input decays by R each sample: with R = 0.99 and x = {1, 1}, y is 1 and then
        // 0.99 + (1 - 1) = 0.99.
        y1 = (double) R * y1 + ((double) x[i] - x1);
        x1 = x[i];
        y[(size_t) i] = y1;
    }
    return y;
}

TEST(DCFilter, StaysWithinAMillionthOfTheExactRecursion)
{
    struct Case
    {
        const char* what;
        float offset;
    };
    const Case inputs[] = { { "noise", 0.0f }, { "noise over a DC offset", 0.5f } };
    const int blockSizes[] = { 512, 64, 1, 7, 13, 4096 };

    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        for (const auto& input : inputs)
        {
            const int n = (int) rate * 10;
            auto signal = makeNoise(n, 1.0f - input.offset, 3);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::add(signal.getWritePointer(c), input.offset, n);

            // Stereo in wide registers and in four-lane ones, and mono.
            for (const auto [numChannels, wide] : { std::pair { 2, true }, { 2, false }, { 1, false } })
            {
                // The flag is only ever cleared here, never set: where it starts false, the "wide"
                // run measures the four-lane path as well. The setter restores it when the run
                // ends.
                const ScopedValueSetter<bool> path(Quorvane::DCFilter::stereoInWideRegisters,
                                                   wide && Quorvane::DCFilter::stereoInWideRegisters);
                Quorvane::DCFilter filter;
                filter.prepare(rate);
                auto output = signal;
                // k is read for the length and then stepped for the advance, so the blocks run
                // 512, 64, 1, 7, 13, 4096 and repeat. std::min cuts the last block to what
                // remains.
                for (int start = 0, k = 0; start < n; start += blockSizes[k++ % 6])
                {
                    const int len = std::min(blockSizes[k % 6], n - start);
                    // Both pointers are always built; with numChannels 1 the filter is told to use
                    // only the first.
                    float* channels[] = { output.getWritePointer(0) + start, output.getWritePointer(1) + start };
                    filter.process(channels, numChannels, len);
                }

                for (int c = 0; c < numChannels; ++c)
                {
                    // The reference uses the filter's own R, so this test measures the arithmetic
                    // and not how R is chosen.
                    const auto reference = exactBlocker(signal.getReadPointer(c), n, filter.R);
                    double worst = 0.0;
                    for (int i = 0; i < n; ++i)
                        worst = std::max(worst, std::abs((double) output.getSample(c, i) - reference[(size_t) i]));
                    // Ten seconds at up to 192 kHz must stay under a millionth, so rounding error
                    // may not build up over the recursion.
                    EXPECT_LT(worst, 1e-6) << input.what << " at " << rate << ", channel " << c << " of "
                                           << numChannels << (wide ? ", wide" : "");
                }
            }
        }
    }
}

TEST(DCFilter, StableAtAnySampleRate)
{
    // A full-scale square and a DC step: the output of a stable blocker stays within twice the
    // input and dies away once the input is constant.
    for (double rate : { 1.0, 40.0, 62.0, 126.0, 127.0, 8000.0, 768000.0, 0.0, -48000.0 })
    {
        Quorvane::DCFilter filter;
        filter.prepare(rate);
        // R in [0, 1) keeps the feedback pole inside the unit circle for every rate listed,
        // including 0 and -48000.
        EXPECT_GE(filter.R, 0.0f) << rate;
        EXPECT_LT(filter.R, 1.0f) << rate;

        auto signal = makeSquare(50, 4000);
        juce::FloatVectorOperations::fill(signal.getWritePointer(0) + 2000, 1.0f, 2000);
        juce::FloatVectorOperations::fill(signal.getWritePointer(1) + 2000, 1.0f, 2000);
        filter.process(signal.getArrayOfWritePointers(), 2, signal.getNumSamples());
        EXPECT_LE(peak(signal), 2.0f) << rate;
        // The decay check runs only for the rates below 1000 Hz.
        if (rate < 1000.0)
        {
            EXPECT_LT(std::abs(signal.getSample(0, 3999)), 1e-3f) << rate;
        }
    }
}

TEST(DCFilter, ANonFiniteBlockDoesNotSilenceTheNext)
{
    // An effect upstream that lets one NaN or infinity through costs its own block only.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (int length : { 5, 64 })
        {
            Quorvane::DCFilter filter;
            filter.prepare(48000.0);
            auto block = makeNoise(length, 0.5f);
            block.setSample(1, length / 2, bad);
            filter.process(block.getArrayOfWritePointers(), 2, length);

            auto next = makeNoise(512, 0.5f, 2);
            // The bad sample was in the earlier block, so this one is finite only if the filter's
            // stored state dropped it.
            filter.process(next.getArrayOfWritePointers(), 2, 512);
            EXPECT_TRUE(allFinite(next)) << bad << " in a block of " << length;
        }
    }
}

} // namespace
