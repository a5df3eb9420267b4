// Every effect's output pinned to a recorded set (tests/data/golden/effects.f32), so that a
// rewrite of the kernels' code paths shows any change of sound: seeded noise through each
// effect, X and Y swept per sample and X and Y held with steps between (the closed-form glide
// paths), at 44.1 and 96 kHz, in blocks of mixed sizes (partial runs, single samples).
//
// The set holds float32 samples; outputs must stay within 1e-6 of it (plus the set's own
// rounding, half a float step of the value). To record it again after a deliberate change of
// sound, run the test with QUORVANE_WRITE_GOLDEN=1:
//
//   QUORVANE_WRITE_GOLDEN=1 build/tests/quorvane_tests --gtest_filter='GoldenOutput.*'

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

using namespace testing_support;

namespace
{

enum class Controls
{
    swept, // per-sample sweeps over the whole range, gliding from the reset values
    held,  // snapped to the first pair, then held pairs with steps (glides) between
};

struct GoldenCase
{
    int type;
    double sampleRate;
    Controls controls;
};

constexpr int storedHead = 2048;   // the first samples, every one
constexpr int storedSpread = 2048; // then samples spread over the rest of the render
constexpr int storedPerChannel = storedHead + storedSpread;
constexpr double renderSeconds = 1.0;
constexpr int maxBlock = 512;
constexpr int blockPattern[] = { 512, 1, 37, 256, 511, 64, 3, 200 };
constexpr char magic[8] = { 'Q', 'V', 'G', 'O', 'L', 'D', '1', 0 };

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    for (int type = 1; type < Quorvane::numEffectTypes; ++type)
        for (double rate : { 44100.0, 96000.0 })
            for (auto controls : { Controls::swept, Controls::held })
                cases.push_back({ type, rate, controls });
    return cases;
}

juce::File goldenFile()
{
    return juce::File(QUORVANE_TEST_DATA_DIR).getChildFile("golden/effects.f32");
}

juce::AudioBuffer<float> makeControlSignals(const GoldenCase& c, int numSamples)
{
    juce::AudioBuffer<float> controls(2, numSamples);
    // Pairs held for a fifth of the render each: both ends of both ranges and points between.
    constexpr float heldPairs[][2] = { { 0.2f, 0.8f }, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.55f, 0.35f } };
    const int heldLength = numSamples / 5 + 1;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / c.sampleRate;
        if (c.controls == Controls::swept)
        {
            controls.setSample(0, i, (float) (0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * t / 0.37)));
            controls.setSample(1, i, (float) (0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * t / 0.61)));
        }
        else
        {
            const auto& pair = heldPairs[i / heldLength];
            controls.setSample(0, i, pair[0]);
            controls.setSample(1, i, pair[1]);
        }
    }
    return controls;
}

/** The case's render through a freshly prepared effect (or the given one, already prepared). */
juce::AudioBuffer<float> render(const GoldenCase& c, Quorvane::EffectProcessor& effect)
{
    const int numSamples = (int) (renderSeconds * c.sampleRate);
    auto audio = makeNoise(numSamples, 1.0f, 25 + c.type);
    auto controls = makeControlSignals(c, numSamples);
    if (c.controls == Controls::held)
        effect.snapControls();
    for (int start = 0, k = 0; start < numSamples; ++k)
    {
        const int len = juce::jmin(blockPattern[k % (int) std::size(blockPattern)], numSamples - start);
        juce::AudioBuffer<float> piece(audio.getArrayOfWritePointers(), 2, start, len);
        juce::AudioBuffer<float> controlPiece(controls.getArrayOfWritePointers(), 2, start, len);
        effect.process(piece, controlPiece, nullptr);
        start += len;
    }
    return audio;
}

juce::AudioBuffer<float> render(const GoldenCase& c)
{
    auto effect = Quorvane::createEffectProcessor(c.type);
    effect->reset(c.sampleRate, maxBlock);
    return render(c, *effect);
}

/** The stored samples of a render: the head whole, then evenly spread samples of the rest. */
std::vector<float> stored(const juce::AudioBuffer<float>& audio)
{
    std::vector<float> samples;
    const int n = audio.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < storedPerChannel; ++k)
        {
            const int i = k < storedHead ? k : storedHead + (int) ((int64_t) (k - storedHead) * (n - storedHead) / storedSpread);
            samples.push_back(audio.getSample(ch, i));
        }
    return samples;
}

void writeGolden(const std::vector<GoldenCase>& cases)
{
    goldenFile().getParentDirectory().createDirectory();
    std::ofstream out(goldenFile().getFullPathName().toStdString(), std::ios::binary);
    out.write(magic, sizeof(magic));
    const int32_t header[2] = { (int32_t) cases.size(), storedPerChannel };
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    for (const auto& c : cases)
    {
        const auto samples = stored(render(c));
        out.write(reinterpret_cast<const char*>(samples.data()), (std::streamsize) (samples.size() * sizeof(float)));
    }
}

std::vector<float> readGolden(size_t numCases)
{
    juce::MemoryBlock block;
    if (! goldenFile().loadFileAsData(block) || block.getSize() < sizeof(magic) + 8
        || std::memcmp(block.getData(), magic, sizeof(magic)) != 0)
        return {};
    int32_t header[2];
    std::memcpy(header, static_cast<const char*>(block.getData()) + sizeof(magic), sizeof(header));
    const size_t count = numCases * 2 * storedPerChannel;
    if ((size_t) header[0] != numCases || header[1] != storedPerChannel
        || block.getSize() != sizeof(magic) + sizeof(header) + count * sizeof(float))
        return {};
    std::vector<float> samples(count);
    std::memcpy(samples.data(), static_cast<const char*>(block.getData()) + sizeof(magic) + sizeof(header),
                count * sizeof(float));
    return samples;
}

juce::String describe(const GoldenCase& c)
{
    return juce::String(Quorvane::effectName(c.type)) + " at " + juce::String(c.sampleRate) + " Hz, "
           + (c.controls == Controls::swept ? "swept" : "held") + " X and Y";
}

} // namespace

TEST(GoldenOutput, EveryEffectMatchesTheRecordedSet)
{
    const auto cases = goldenCases();
    if (const char* write = std::getenv("QUORVANE_WRITE_GOLDEN"); write != nullptr && *write == '1')
    {
        writeGolden(cases);
        GTEST_SKIP() << "recorded " << goldenFile().getFullPathName();
    }

    const auto golden = readGolden(cases.size());
    ASSERT_FALSE(golden.empty()) << "missing or malformed " << goldenFile().getFullPathName();

    for (size_t n = 0; n < cases.size(); ++n)
    {
        const auto samples = stored(render(cases[n]));
        const float* expected = golden.data() + n * samples.size();
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // Beyond 1e-6, allow the set's own float rounding of the value.
            const double excess = std::abs((double) samples[i] - expected[i]) - std::ldexp(std::abs(expected[i]), -24);
            if (! (excess <= worst) || std::isnan(samples[i]))
            {
                worst = std::isnan(samples[i]) ? HUGE_VAL : excess;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, 1e-6) << describe(cases[n]) << ": channel " << worstAt / storedPerChannel << ", stored sample "
                               << worstAt % storedPerChannel;
    }
}

// The state a reset leaves behind is the fresh one, glides and internal sequences included: a
// second render after reset repeats the first bit for bit, in both control modes.
TEST(GoldenOutput, ResetRepeatsTheRenderExactly)
{
    for (const auto& c : goldenCases())
    {
        if (c.sampleRate != 44100.0)
            continue;
        auto effect = Quorvane::createEffectProcessor(c.type);
        effect->reset(c.sampleRate, maxBlock);
        const auto first = render(c, *effect);
        effect->reset(c.sampleRate, maxBlock);
        const auto second = render(c, *effect);
        EXPECT_TRUE(identical(first, second)) << describe(c);
    }
}
