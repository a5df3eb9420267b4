#include "fuzz/FuzzTargets.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Replays the seed corpus of every fuzz target: the documents a user could share, broken in
// the ways that once mattered. A longer fuzzing run is described in the README.
TEST(FuzzCorpus, EverySeedLeavesTheProcessorSound)
{
    testing_support::CleanPresetsFolder presets;
    for (auto target : { fuzzing::Target::stateRestore, fuzzing::Target::presetFile, fuzzing::Target::midiMap })
    {
        const auto folder = juce::File(QUORVANE_TEST_DATA_DIR).getChildFile("fuzz").getChildFile(fuzzing::corpusName(target));
        const auto seeds = folder.findChildFiles(juce::File::findFiles, false);
        EXPECT_GE(seeds.size(), 3) << folder.getFullPathName();

        auto processor = fuzzing::makeProcessor();
        for (const auto& seed : seeds)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE(seed.loadFileAsData(bytes));
            EXPECT_TRUE(fuzzing::run(target, *processor, static_cast<const std::uint8_t*>(bytes.getData()), bytes.getSize()))
                << fuzzing::corpusName(target) << "/" << seed.getFileName();
        }
    }
}

} // namespace
