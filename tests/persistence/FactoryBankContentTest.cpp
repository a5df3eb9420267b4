// The presets of the factory bank as they ship: complete documents, sound at every rate, distinct
// from each other, level-matched on the demo loop, and the same as the files in the repository.

#include "DemoLoop.h"
#include "helpers/TestSupport.h"
#include "persistence/FactoryBank.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace testing_support;
using quorvane::FactoryBank;

namespace
{

const FactoryBank& bank()
{
    return FactoryBank::embedded();
}

juce::String label(const FactoryBank::Preset& preset)
{
    return preset.category + "/" + preset.name;
}

/** A fresh processor with the preset restored as a preset load restores it. */
std::unique_ptr<QuorvaneAudioProcessor> processorWith(const FactoryBank::Preset& preset)
{
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    processor->restoreState(preset.readDocument().get(), false, false);
    return processor;
}

bool isSequenced(const juce::XmlElement& document)
{
    for (auto* param : document.getChildByName(QuorvaneAudioProcessor::pluginStateTag)->getChildIterator())
        if (param->getStringAttribute("id").contains("_seq_active_") && param->getDoubleAttribute("value") > 0.5)
            return true;
    return false;
}

TEST(FactoryBankContent, ShapeOfTheBank)
{
    const auto& presets = bank().getPresets();
    EXPECT_GE(presets.size(), 48u);

    std::set<juce::String> categories, names;
    int sequenced = 0;
    for (const auto& preset : presets)
    {
        categories.insert(preset.category);
        // Unique names: "--preset NAME" finds every preset without its category.
        EXPECT_TRUE(names.insert(preset.name).second) << label(preset);
        EXPECT_NE(preset.category, quorvane::PresetsManager::programChangeFolderName);
        EXPECT_FALSE(preset.name.containsAnyOf("/\\:*?\"<>|") || preset.category.containsAnyOf("/\\:*?\"<>|"))
            << label(preset);
        if (const auto document = preset.readDocument(); document != nullptr && document->getChildByName("Quorvane"))
            sequenced += isSequenced(*document) ? 1 : 0;
    }
    EXPECT_GE(categories.size(), 6u);
    EXPECT_LE(categories.size(), 8u);
    EXPECT_GE(sequenced * 3, (int) presets.size()) << sequenced << " presets with a sequence";
}

TEST(FactoryBankContent, EveryPresetIsACompleteStateDocumentThatRestoresAsSaved)
{
    QuorvaneAudioProcessor reference;
    for (const auto& preset : bank().getPresets())
    {
        SCOPED_TRACE(label(preset).toStdString());
        const auto document = preset.readDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->hasTagName(QuorvaneAudioProcessor::savedStateTag));

        // Every parameter present with a value in its range: none left to the restore's fallback.
        const auto* params = document->getChildByName(QuorvaneAudioProcessor::pluginStateTag);
        ASSERT_NE(params, nullptr);
        for (auto* p : reference.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*>(p);
            const auto* child = params->getChildByAttribute("id", ranged->getParameterID());
            ASSERT_NE(child, nullptr) << ranged->getParameterID();
            ASSERT_TRUE(child->hasAttribute("value")) << ranged->getParameterID();
            const auto value = child->getDoubleAttribute("value");
            EXPECT_GE(value, ranged->getNormalisableRange().start) << ranged->getParameterID();
            EXPECT_LE(value, ranged->getNormalisableRange().end) << ranged->getParameterID();
            // Random sequencer order would make the preset sound different on every run.
            if (ranged->getParameterID().contains("_seq_direction_"))
                EXPECT_NE(juce::roundToInt(value), 2) << ranged->getParameterID();
        }
        const auto* sequences = document->getChildByName(QuorvaneAudioProcessor::sequenceTreeTag);
        ASSERT_NE(sequences, nullptr);
        for (int block = 0; block < QuorvaneAudioProcessor::numBlocks; ++block)
            for (int axis = 0; axis < 2; ++axis)
                EXPECT_TRUE(sequences->hasAttribute(QuorvaneAudioProcessor::getSequenceXMLid(block, axis)));

        // Restored and saved again, the document is what the file holds: nothing was dropped.
        const auto processor = processorWith(preset);
        EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), preset.name);
        EXPECT_TRUE(processor->saveState(false, false)->isEquivalentTo(document.get(), false));
    }
}

TEST(FactoryBankContent, EveryPresetSoundsAtEveryRate)
{
    // The loop's first second at each rate (played faster or slower: the content only has to be
    // sound), checked over its second half, after every smoother and reset transient. One
    // instance per preset goes through the rates, as when a host changes its rate.
    auto loop = quorvane::demo::makeLoop();
    for (const auto& preset : bank().getPresets())
    {
        const auto processor = processorWith(preset);
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            juce::AudioBuffer<float> audio(2, (int) rate);
            for (int c = 0; c < 2; ++c)
                audio.copyFrom(c, 0, loop, c, 0, audio.getNumSamples());
            quorvane::demo::render(*processor, audio, rate);
            EXPECT_TRUE(allFinite(audio)) << label(preset) << " at " << rate;
            const int half = audio.getNumSamples() / 2;
            EXPECT_GT(juce::jmax(rms(audio, 0, half, half), rms(audio, 1, half, half)), 0.01f)
                << label(preset) << " at " << rate;
        }
    }
}

/** Band levels over time: the loop cut into sixteenth notes, each frame's spectrum summed into
    bands a third of an octave wide from 50 Hz to 16 kHz, in dB. */
std::vector<float> spectrogram(const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr int order = 11, size = 1 << order;
    const int hop = (int) (rate * 60.0 / quorvane::demo::loopBpm / 4.0);
    std::vector<double> edges;
    for (double f = 50.0; f < 16000.0; f *= std::pow(2.0, 1.0 / 3.0))
        edges.push_back(f);

    std::vector<float> features;
    std::vector<double> re(size), im(size);
    for (int start = 0; start + size <= audio.getNumSamples(); start += hop)
    {
        for (int i = 0; i < size; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / size);
            re[(size_t) i] = window * 0.5 * (audio.getSample(0, start + i) + audio.getSample(1, start + i));
            im[(size_t) i] = 0.0;
        }
        // Radix-2 FFT in place.
        for (int i = 1, j = 0; i < size; ++i)
        {
            int bit = size >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(re[(size_t) i], re[(size_t) j]), std::swap(im[(size_t) i], im[(size_t) j]);
        }
        for (int length = 2; length <= size; length <<= 1)
        {
            const double angle = -2.0 * juce::MathConstants<double>::pi / length;
            for (int i = 0; i < size; i += length)
                for (int k = 0; k < length / 2; ++k)
                {
                    const double wr = std::cos(angle * k), wi = std::sin(angle * k);
                    auto& ar = re[(size_t) (i + k)];
                    auto& ai = im[(size_t) (i + k)];
                    auto& br = re[(size_t) (i + k + length / 2)];
                    auto& bi = im[(size_t) (i + k + length / 2)];
                    const double tr = br * wr - bi * wi, ti = br * wi + bi * wr;
                    br = ar - tr, bi = ai - ti, ar += tr, ai += ti;
                }
        }
        for (size_t b = 0; b + 1 < edges.size(); ++b)
        {
            double energy = 1.0e-10;
            for (int k = (int) (edges[b] * size / rate); k < (int) (edges[b + 1] * size / rate); ++k)
                energy += re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
            features.push_back((float) (10.0 * std::log10(energy)));
        }
    }
    return features;
}

/** One render of the whole demo loop per preset serves both rules. */
TEST(FactoryBankContent, OnTheDemoLoopEveryPresetKeepsItsLevelAndSoundsUnlikeTheOthers)
{
    const auto loop = quorvane::demo::makeLoop();
    const double dry = quorvane::demo::rmsDecibels(loop);
    std::vector<std::pair<juce::String, std::vector<float>>> features;
    for (const auto& preset : bank().getPresets())
    {
        auto audio = loop;
        quorvane::demo::render(*processorWith(preset), audio, quorvane::demo::loopSampleRate);
        EXPECT_NEAR(quorvane::demo::rmsDecibels(audio), dry, quorvane::demo::levelToleranceDecibels) << label(preset);
        EXPECT_LE(peak(audio), 1.0f) << label(preset);
        features.emplace_back(label(preset), spectrogram(audio, quorvane::demo::loopSampleRate));
    }

    // Distance: the mean absolute difference of the band levels over the whole loop. Level
    // matching keeps loudness from standing in for difference; two renders of one preset give 0,
    // and the closest pair of the bank (a transient gate after a reverb and one on the dry
    // loop) measures 1.7 dB.
    constexpr float threshold = 1.0f;

    float closest = 1.0e9f;
    juce::String closestPair;
    for (size_t a = 0; a < features.size(); ++a)
        for (size_t b = a + 1; b < features.size(); ++b)
        {
            const auto& fa = features[a].second;
            const auto& fb = features[b].second;
            ASSERT_EQ(fa.size(), fb.size());
            double sum = 0.0;
            for (size_t i = 0; i < fa.size(); ++i)
                sum += std::abs(fa[i] - fb[i]);
            const auto distance = (float) (sum / (double) fa.size());
            EXPECT_GT(distance, threshold) << features[a].first << " and " << features[b].first;
            if (distance < closest)
                closest = distance, closestPair = features[a].first + " and " + features[b].first;
        }
    RecordProperty("closest_pair", (closestPair + ": " + juce::String(closest, 2) + " dB").toStdString());
}

TEST(FactoryBankContent, TheRepositorysFilesAreTheEmbeddedBank)
{
    // A stale build or a file left out of the index would ship something else than the
    // repository shows; the generator writes both.
    const auto folder = juce::File(QUORVANE_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile("resources/presets");
    ASSERT_TRUE(folder.getChildFile("index.txt").existsAsFile()) << folder.getFullPathName();

    std::set<juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.qvnp", juce::File::findFiles))
        files.insert(entry.getFile().getRelativePathFrom(folder));
    std::set<juce::String> embedded;
    for (const auto& preset : bank().getPresets())
    {
        const auto file = preset.fileIn(folder);
        embedded.insert(file.getRelativePathFrom(folder));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes)) << label(preset);
        EXPECT_EQ(bytes, juce::MemoryBlock(preset.data, preset.size)) << label(preset);
    }
    EXPECT_EQ(files, embedded);
}

} // namespace
