/*
 * Tests the presets folder and the preset side of the processor: where the folder lives, how
 * preset names are listed and turned back into files, which file a new processor loads at startup,
 * saving the current state as the default, and loading one preset file. Every test runs inside a
 * CleanPresetsFolder, so files written by one test or case do not reach another. presetText builds
 * preset content by saving a throwaway processor's state with a chosen name, one parameter value
 * and one step. The tests also expect preset documents to carry neither a MIDI map nor view modes,
 * and a rejected file to leave the processor's state exactly as it was.
 */
#include "helpers/TestSupport.h"
#include "persistence/ProgramChangeManager.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Quorvane::PresetsManager;

namespace
{

/** A state document with a preset name, one parameter value and one step. */
juce::String presetText(const juce::String& name, float x0 = 0.5f, float step = 0.25f)
{
    // A throwaway processor; only the text it saves is kept.
    Quorvane::PluginProcessor source;
    setParameter(source, "x_ctl_0", x0);
    // Step 3 of x row 0; LoadingAPresetFile expects this 0.25 to come back after a load.
    source.xSequenceData[0][3] = step;
    source.presetsManager.setCurrentPresetName(name);
    // With both flags false this is the preset form of the state, which
    // TravelsInTheHostStateButNotInPresets shows has no MIDI map child.
    return source.saveState(false, false)->toString();
}

class Presets : public ::testing::Test
{
protected:
    // Gives every test in this fixture a presets folder that starts empty.
    CleanPresetsFolder presets;
};

TEST_F(Presets, FolderFollowsTheHomeFolderAndIsCreatedWithTheProcessor)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // The expected path is built from the home folder with forward slashes and the vendor and
    // product folder names.
    EXPECT_EQ(PresetsManager::presetsFolderPath(),
              home.getFullPathName() + "/Library/Audio/Presets/Velmor_Sonics/Quorvane");

    // Removing the whole Library tree shows that constructing a processor recreates both the
    // presets folder and its MIDI subfolder.
    home.getChildFile("Library").deleteRecursively();
    Quorvane::PluginProcessor processor;
    EXPECT_TRUE(PresetsManager::getPresetsFolder().isDirectory());
    EXPECT_TRUE(PresetsManager::getProgramChangeFolder().isDirectory());
    EXPECT_EQ(PresetsManager::getProgramChangeFolder().getFileName(), "MIDI");
    // The default preset is User_Default.qvnp directly in the presets folder, the file
    // StartupPresetRule writes.
    EXPECT_EQ(processor.presetsManager.getDefaultPresetFile(),
              PresetsManager::getPresetsFolder().getChildFile("User_Default.qvnp"));
}

TEST_F(Presets, ListIsNaturallySortedAndNamesMapBackToTheirFiles)
{
    // notes.txt and upper.QVNP are expected to be left out, so only the lowercase .qvnp extension
    // counts; Live.Set 3 shows that only the last dot starts the extension.
    for (const char* name : { "Preset 10.qvnp", "A.qvnp", "Preset 2.qvnp", "notes.txt", "Live.Set 3.qvnp",
                              "upper.QVNP" })
        presets.write(name, presetText(name));
    // Hidden.qvnp is written with the extra flag set and must not appear in the list either.
    presets.write("Hidden.qvnp", presetText("Hidden"), true);
    // A directory that carries the preset extension is not a preset and must be skipped.
    presets.folder().getChildFile("Folder.qvnp").createDirectory();

    const auto names = PresetsManager::getPresetNames();
    // Natural order puts Preset 2 before Preset 10, where a plain string sort would put 10 first;
    // listed names drop the extension.
    EXPECT_EQ(names.joinIntoString("|"), "A|Live.Set 3|Preset 2|Preset 10");
    // Every listed name must lead back to an existing file, including the one with an inner dot.
    for (const auto& name : names)
        EXPECT_TRUE(PresetsManager::presetNameToFile(name).existsAsFile()) << name;

    // With the folder gone the list is simply empty.
    presets.folder().deleteRecursively();
    EXPECT_TRUE(PresetsManager::getPresetNames().isEmpty());
}

TEST_F(Presets, StartupPresetRule)
{
    struct Case
    {
        const char* what;
        const char* defaultContent;   // nullptr: no file; "dir": a directory
        // Content for Zideru1.qvnp, the fallback; nullptr means the file is not written.
        const char* fallbackContent;
        // INIT is the name that remains when no file is loaded.
        const char* expectedName;
    };
    // Different x_ctl_0 values let the check tell which file was loaded.
    const auto good = presetText("From default", 0.75f);
    const auto fallback = presetText("From Zideru1", 0.125f);
    // The rule these cases encode: a readable default wins; a missing default, or a directory in
    // its place, moves on to Zideru1.qvnp; a default file that exists but fails to load stops the
    // search at INIT, and the fallback is never tried.
    const Case cases[] = {
        { "nothing", nullptr, nullptr, "INIT" },
        { "the default preset", good.toRawUTF8(), fallback.toRawUTF8(), "From default" },
        { "the fallback preset", nullptr, fallback.toRawUTF8(), "From Zideru1" },
        { "garbage default is skipped, the fallback not tried", "<Quorvane_Saved_Data><garbage", fallback.toRawUTF8(),
          "INIT" },
        { "a default of another kind", "<Quorvane_MIDI_MAP/>", fallback.toRawUTF8(), "INIT" },
        { "a directory in place of the default", "dir", fallback.toRawUTF8(), "From Zideru1" },
    };

    for (const auto& c : cases)
    {
        // Each case starts from its own empty folder.
        CleanPresetsFolder clean;
        if (c.defaultContent != nullptr && juce::String(c.defaultContent) == "dir")
            clean.folder().getChildFile("User_Default.qvnp").createDirectory();
        else if (c.defaultContent != nullptr)
            clean.write("User_Default.qvnp", c.defaultContent);
        if (c.fallbackContent != nullptr)
            clean.write("Zideru1.qvnp", c.fallbackContent);

        // The startup load happens during construction, so the checks that follow see its result.
        Quorvane::PluginProcessor processor;
        EXPECT_EQ(processor.presetsManager.getCurrentPresetName(), c.expectedName) << c.what;
        const float x0 = processor.parameters.getRawParameterValue("x_ctl_0")->load();
        const juce::String name(c.expectedName);
        // INIT expects x_ctl_0 at 0.0; the fallback case, for example, expects 0.125 from the
        // Zideru1 text.
        EXPECT_FLOAT_EQ(x0, name == "From default" ? 0.75f : name == "From Zideru1" ? 0.125f : 0.0f) << c.what;
        // In contrast, loadPresetFile in LoadingAPresetFile is expected to raise this flag.
        EXPECT_FALSE(processor.viewModesChanged) << "the startup load leaves the view modes alone";
    }
}

TEST_F(Presets, SavedDefaultStartsTheNextInstance)
{
    Quorvane::PluginProcessor first;
    setParameter(first, "fx_type_ctl_2", 15.0f);
    setParameter(first, "Dry_Wet", 40.0f);
    first.ySequenceData[5][15] = 0.5f;
    first.presetsManager.setCurrentPresetName("Something");
    // Mapped before any controller was seen, so the mapping follows -1; only its presence matters
    // here.
    first.ccMapper.mapLastCCToParameter("x_ctl_0");
    first.viewModes[1] = 2;

    // Saving as default writes User_Default.qvnp and also renames the current preset to
    // User_Default.
    ASSERT_TRUE(first.saveCurrentStateAsDefault());
    EXPECT_EQ(first.presetsManager.getCurrentPresetName(), "User_Default");

    const auto file = first.presetsManager.getDefaultPresetFile();
    const auto text = file.loadFileAsString();
    // The file opens with the XML declaration and a CRLF, the same text format the map file uses.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE(text.contains("Quorvane_MIDI_MAP")) << "presets carry no map";
    EXPECT_FALSE(text.contains("View_Mode_"));

    // This processor's startup finds the default file and loads it.
    Quorvane::PluginProcessor second;
    EXPECT_EQ(second.presetsManager.getCurrentPresetName(), "User_Default");
    EXPECT_EQ(second.parameters.getRawParameterValue("fx_type_ctl_2")->load(), 15.0f);
    EXPECT_FLOAT_EQ(second.parameters.getRawParameterValue("Dry_Wet")->load(), 40.0f);
    EXPECT_EQ(second.ySequenceData[5][15].load(), 0.5f);
    // The parameters and steps carry over, but the map and view modes do not: the new instance has
    // no mappings and mode 0.
    EXPECT_EQ(second.ccMapper.getMap().getNumChildren(), 0);
    EXPECT_EQ(second.viewModes[1], 0);
}

TEST_F(Presets, LoadingAPresetFile)
{
    auto processor = makePreparedProcessor(48000.0, 256);
    processor->ccMapper.mapLastCCToParameter("y_ctl_1");
    const auto map = processor->ccMapper.getMap();
    processor->viewModes[0] = 1;
    processor->viewModes[4] = 2;
    auto constant = makeConstant(0.5f, 256);
    juce::MidiBuffer noMidi;
    // A block of constant 0.5 leaves a nonzero value in the DC filter, so the later check can show
    // that the load clears it.
    processor->processBlock(constant, noMidi);
    ASSERT_NE(processor->dcFilter.x1[0], 0.0f);

    // The stored name wins over the file name; a map inside the file is not loaded.
    juce::XmlElement document(*juce::parseXML(presetText("Stored Name", 0.75f)));
    // A map child added to the preset shows that a map inside a preset file is ignored.
    document.addChildElement(juce::parseXML("<Quorvane_MIDI_MAP><x_ctl_3 cc=\"1\"/></Quorvane_MIDI_MAP>").release());
    const auto file = presets.write("File Name.qvnp", document);
    ASSERT_TRUE(processor->loadPresetFile(file));

    EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), "Stored Name");
    EXPECT_EQ(processor->presetsManager.getCurrentPresetFile(), file);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("x_ctl_0")->load(), 0.75f);
    EXPECT_EQ(processor->xSequenceData[0][3].load(), 0.25f);
    // The map learned for y_ctl_1 is kept unchanged.
    EXPECT_TRUE(processor->ccMapper.getMap().isEquivalentTo(map));
    // A file load resets every view mode to 0 and raises viewModesChanged, unlike the startup
    // load.
    for (int mode : processor->viewModes)
        EXPECT_EQ(mode, 0);
    EXPECT_TRUE(processor->viewModesChanged);
    EXPECT_EQ(processor->dcFilter.x1[0], 0.0f) << "effects and filters start clean";
    EXPECT_FALSE(processor->isSuspended());
}

TEST_F(Presets, BadPresetFilesChangeNothing)
{
    const auto good = presetText("Good", 0.75f);
    struct Case
    {
        const char* what;
        std::string content;
    };
    // A fixed pseudo-random pattern of 3000 bytes.
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = (char) (i * 7919 % 251);
    // Every case must be rejected. A root name in another letter case is refused here, although a
    // map root in another case is accepted by CCMapper.
    const Case cases[] = {
        { "empty", "" },
        { "truncated", good.substring(0, good.length() / 2).toStdString() },
        { "binary", binary },
        { "not UTF-8", "<Quorvane_Saved_Data><Metadata Preset_Name=\"\xe9t\xe9\"/></Quorvane_Saved_Data>" },
        { "another kind of document", "<Quorvane_MIDI_MAP/>" },
        { "state document in other letter case", good.replace("Quorvane_Saved_Data", "quorvane_saved_data").toStdString() },
    };

    auto processor = makePreparedProcessor(48000.0, 256);
    processor->presetsManager.setCurrentPresetName("Current");
    processor->viewModes[2] = 1;
    setParameter(*processor, "x_ctl_0", 0.25f);
    // Snapshot of the full host form, with map and view modes, to compare after each failed load.
    const auto before = processor->saveState(true, true)->toString();

    // A rejected load must return false, leave the saved state byte for byte the same, raise no
    // view-mode change and leave the processor running.
    const auto check = [&](const juce::File& file, const char* what) {
        EXPECT_FALSE(processor->loadPresetFile(file)) << what;
        EXPECT_EQ(processor->saveState(true, true)->toString(), before) << what;
        EXPECT_FALSE(processor->viewModesChanged) << what;
        EXPECT_FALSE(processor->isSuspended()) << what;
    };
    for (const auto& c : cases)
    {
        // The same file name is overwritten for every case.
        const auto file = presets.folder().getChildFile("bad.qvnp");
        file.replaceWithData(c.content.data(), c.content.size());
        check(file, c.what);
    }
    // A missing file and a directory must be rejected in the same way.
    check(presets.folder().getChildFile("missing.qvnp"), "missing");
    check(presets.folder(), "a directory");
}

} // namespace
