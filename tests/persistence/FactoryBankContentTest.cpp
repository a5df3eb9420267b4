// The presets of the factory bank as they ship: the table they were written from, complete
// documents, sound at every rate, the bank's rules, and the same as the files in the repository.

#include "DemoLoop.h"
#include "bank/FactoryBankTable.h"
#include "helpers/TestSupport.h"
#include "persistence/FactoryBank.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace testing_support;
using Quorvane::FactoryBank;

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
std::unique_ptr<Quorvane::PluginProcessor> processorWith(const FactoryBank::Preset& preset)
{
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    processor->restoreState(preset.readDocument().get(), false, false);
    return processor;
}

/** The table row a shipped preset was written from. */
const Quorvane::bank::Row* rowOf(const FactoryBank::Preset& preset)
{
    for (const auto& row : Quorvane::bank::factoryBank())
        if (preset.category == row.category && preset.name == row.name)
            return &row;
    return nullptr;
}

bool isSequenced(const juce::XmlElement& document)
{
    for (auto* param : document.getChildByName(Quorvane::PluginProcessor::pluginStateTag)->getChildIterator())
        if (param->getStringAttribute("id").contains("_seq_active_") && param->getDoubleAttribute("value") > 0.5)
            return true;
    return false;
}

TEST(FactoryBankContent, ShapeOfTheBank)
{
    const auto& presets = bank().getPresets();
    const auto& rows = Quorvane::bank::factoryBank();
    EXPECT_GE((int) presets.size(), Quorvane::bank::minimumPresets);
    // The embedded bank is the table, row for row: the claims checked below are the shipped presets'.
    ASSERT_EQ(presets.size(), rows.size());

    std::set<juce::String> categories, names;
    int sequenced = 0, flagships = 0;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        EXPECT_EQ(preset.category, rows[i].category);
        EXPECT_EQ(preset.name, rows[i].name);
        EXPECT_EQ(preset.since, rows[i].since) << label(preset);
        categories.insert(preset.category);
        // Unique names: "--preset NAME" finds every preset without its category.
        EXPECT_TRUE(names.insert(preset.name).second) << label(preset);
        EXPECT_NE(preset.category, Quorvane::PresetsManager::programChangeFolderName);
        EXPECT_FALSE(preset.name.containsAnyOf("/\\:*?\"<>|") || preset.category.containsAnyOf("/\\:*?\"<>|"))
            << label(preset);
        if (const auto document = preset.readDocument(); document != nullptr && document->getChildByName("Quorvane"))
        {
            sequenced += isSequenced(*document) ? 1 : 0;
            flagships += Quorvane::bank::activeSlots(*document) >= Quorvane::bank::flagshipSlots ? 1 : 0;
        }
    }
    EXPECT_GE((int) categories.size(), Quorvane::bank::minimumCategories);
    EXPECT_GE(flagships, Quorvane::bank::minimumFlagships);
    EXPECT_GE(sequenced * 3, (int) presets.size()) << sequenced << " presets with a sequence";
}

TEST(FactoryBankContent, EveryPresetIsACompleteStateDocumentThatRestoresAsSaved)
{
    Quorvane::PluginProcessor reference;
    for (const auto& preset : bank().getPresets())
    {
        SCOPED_TRACE(label(preset).toStdString());
        const auto document = preset.readDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->hasTagName(Quorvane::PluginProcessor::savedStateTag));

        // Every parameter present with a value in its range: none left to the restore's fallback.
        const auto* params = document->getChildByName(Quorvane::PluginProcessor::pluginStateTag);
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
        const auto* sequences = document->getChildByName(Quorvane::PluginProcessor::sequenceTreeTag);
        ASSERT_NE(sequences, nullptr);
        for (int block = 0; block < Quorvane::PluginProcessor::numBlocks; ++block)
            for (int axis = 0; axis < 2; ++axis)
                EXPECT_TRUE(sequences->hasAttribute(Quorvane::PluginProcessor::getSequenceXMLid(block, axis)));

        // The high-quality flag marks exactly the chains whose shapers alias audibly; a build
        // without the setting ignores it, and the rest of the document restores as before.
        const auto* row = rowOf(preset);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(document->getIntAttribute("highQuality", 0) == 1, Quorvane::bank::wantsHighQuality(*row));
        auto withoutFlag = std::make_unique<juce::XmlElement>(*document);
        withoutFlag->removeAttribute("highQuality");

        // Restored and saved again, the document is what the file holds: nothing was dropped.
        const auto processor = processorWith(preset);
        EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), preset.name);
        const auto saved = processor->saveState(false, false);
        saved->removeAttribute("highQuality");
        EXPECT_TRUE(saved->isEquivalentTo(withoutFlag.get(), false));
    }
}

TEST(FactoryBankContent, EveryPresetSoundsAtEveryRate)
{
    // The loop's first second at each rate (played faster or slower: the content only has to be
    // sound), checked over its second half, after every smoother and reset transient. One
    // instance per preset goes through the rates, as when a host changes its rate.
    auto loop = Quorvane::demo::makeLoop();
    for (const auto& preset : bank().getPresets())
    {
        const auto processor = processorWith(preset);
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            juce::AudioBuffer<float> audio(2, (int) rate);
            for (int c = 0; c < 2; ++c)
                audio.copyFrom(c, 0, loop, c, 0, audio.getNumSamples());
            Quorvane::demo::render(*processor, audio, rate);
            EXPECT_TRUE(allFinite(audio)) << label(preset) << " at " << rate;
            const int half = audio.getNumSamples() / 2;
            EXPECT_GT(juce::jmax(rms(audio, 0, half, half), rms(audio, 1, half, half)), 0.01f)
                << label(preset) << " at " << rate;
        }
    }
}

/** The generator's rules over the shipped files: one render per preset and material serves the
    loudness, peak and distance rules; the noise floor and the descriptions' claims are measured
    on signals of their own. */
TEST(FactoryBankContent, EveryShippedPresetKeepsTheBanksRules)
{
    Quorvane::bank::Renderer renderer;
    const Quorvane::bank::DryReference dry;
    std::vector<juce::String> names;
    std::vector<Quorvane::bank::Measurement> all;
    for (const auto& preset : bank().getPresets())
    {
        const auto* row = rowOf(preset);
        ASSERT_NE(row, nullptr) << label(preset) << " is not in the table";
        const auto document = preset.readDocument();
        ASSERT_NE(document, nullptr) << label(preset);
        auto m = Quorvane::bank::measure(renderer, dry, *document, row->claims);
        const auto broken = Quorvane::bank::brokenRules(m, preset.category, Quorvane::bank::distance(m.features, dry.features));
        EXPECT_TRUE(broken.isEmpty()) << label(preset) << ": " << broken.joinIntoString("; ");
        names.push_back(label(preset));
        all.push_back(std::move(m));
    }
    const auto close = Quorvane::bank::pairsTooClose(names, all);
    EXPECT_TRUE(close.isEmpty()) << close.joinIntoString("\n");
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
