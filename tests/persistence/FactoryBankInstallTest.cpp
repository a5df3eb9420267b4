#include "helpers/TestSupport.h"
#include "persistence/FactoryBank.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace testing_support;
using Quorvane::FactoryBank;

namespace
{

/** A small bank of two versions: version 2 adds one preset to each of two categories. */
struct FixtureBank
{
    std::vector<std::string> texts { "<a1/>", "<a2/>", "<b1/>", "<a3 new/>", "<c1 new/>" };

    FactoryBank make(int upToVersion) const
    {
        const struct
        {
            int since;
            const char *category, *name;
        } rows[] = { { 1, "Alpha", "One" }, { 1, "Alpha", "Two" }, { 1, "Beta & Co", "Only" },
                     { 2, "Alpha", "Three" }, { 2, "Gamma", "New" } };
        std::vector<FactoryBank::Preset> presets;
        for (size_t i = 0; i < texts.size(); ++i)
            if (rows[i].since <= upToVersion)
                presets.push_back({ rows[i].since, rows[i].category, rows[i].name, texts[i].data(), texts[i].size() });
        return FactoryBank(std::move(presets));
    }
};

class FactoryBankInstall : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    const juce::File presets = temporary.get().getChildFile("Presets");
    const juce::File settingsPath = temporary.get().getChildFile("Quorvane.prefs");
    FixtureBank fixture;

    /** The settings file as a new instance reads it. */
    std::unique_ptr<juce::PropertiesFile> settings() const
    {
        return std::make_unique<juce::PropertiesFile>(settingsPath, Quorvane::PluginProcessor::getSettingsFileOptions());
    }

    /** One instance start: read the settings, install, let the instance go. */
    int start(const FactoryBank& bank) const { return bank.installIfNewer(presets, *settings()); }

    juce::File file(const char* path) const { return presets.getChildFile(path); }

    /** Every file below the presets folder, relative, sorted. */
    juce::StringArray tree() const
    {
        juce::StringArray files;
        for (const auto& entry : juce::RangedDirectoryIterator(presets, true, "*", juce::File::findFiles))
            files.add(entry.getFile().getRelativePathFrom(presets));
        files.sort(false);
        return files;
    }
};

TEST_F(FactoryBankInstall, FirstStartWritesTheBankAndLaterStartsLeaveTheUsersChoices)
{
    const auto v1 = fixture.make(1);

    // A user file of the same name as a factory preset, there before the first start.
    file("Alpha").createDirectory();
    file("Alpha/Two.qvnp").replaceWithText("mine\r\nbyte for byte");
    juce::MemoryBlock before;
    file("Alpha/Two.qvnp").loadFileAsData(before);

    EXPECT_EQ(start(v1), 2);
    EXPECT_EQ(tree(), juce::StringArray({ "Alpha/One.qvnp", "Alpha/Two.qvnp", "Beta & Co/Only.qvnp" }));
    EXPECT_EQ(file("Alpha/One.qvnp").loadFileAsString(), "<a1/>");
    juce::MemoryBlock after;
    file("Alpha/Two.qvnp").loadFileAsData(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(settings()->getIntValue(FactoryBank::installedVersionKey), 1);

    // The user deletes a preset and a whole category: the next starts bring neither back.
    file("Alpha/One.qvnp").deleteFile();
    file("Beta & Co").deleteRecursively();
    EXPECT_EQ(start(v1), 0);
    EXPECT_EQ(start(v1), 0);
    EXPECT_EQ(tree(), juce::StringArray({ "Alpha/Two.qvnp" }));

    // A newer bank adds its own new presets only.
    const auto v2 = fixture.make(2);
    EXPECT_EQ(start(v2), 2);
    EXPECT_EQ(tree(), juce::StringArray({ "Alpha/Three.qvnp", "Alpha/Two.qvnp", "Gamma/New.qvnp" }));
    EXPECT_EQ(settings()->getIntValue(FactoryBank::installedVersionKey), 2);

    // An older plug-in started in between neither installs nor lowers the recorded version.
    file("Gamma/New.qvnp").deleteFile();
    EXPECT_EQ(start(v1), 0);
    EXPECT_EQ(start(v2), 0);
    EXPECT_FALSE(file("Gamma/New.qvnp").exists());

    // Restore writes back every missing preset and still keeps the user's file.
    EXPECT_TRUE(v2.restore(presets, *settings()));
    EXPECT_EQ(tree(), juce::StringArray({ "Alpha/One.qvnp", "Alpha/Three.qvnp", "Alpha/Two.qvnp",
                                          "Beta & Co/Only.qvnp", "Gamma/New.qvnp" }));
    after.reset(); // loading appends
    file("Alpha/Two.qvnp").loadFileAsData(after);
    EXPECT_EQ(after, before);
}

TEST_F(FactoryBankInstall, UnwritablePlacesLeaveTheUsersFilesAndAreTriedAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& presets)> block, unblock;
    };
    const Case cases[] = {
        { "the presets folder is a file",
          [](const juce::File& p) { p.deleteRecursively(); p.replaceWithText("x"); },
          [](const juce::File& p) { p.deleteFile(); } },
        { "a category folder is a file",
          [](const juce::File& p) { p.getChildFile("Beta & Co").replaceWithText("x"); },
          [](const juce::File& p) { p.getChildFile("Beta & Co").deleteFile(); } },
        // The preset's temporary file cannot be created, as on a full disk.
        { "a write fails",
          [](const juce::File& p) { p.getChildFile("Alpha/.Two.qvnp.partial/keep").create(); },
          [](const juce::File& p) { p.getChildFile("Alpha/.Two.qvnp.partial").deleteRecursively(); } },
        // Read-only permissions stop every user but root, whom the cases above stand in for.
        { "a read-only folder",
          [](const juce::File& p) { chmod(p.getChildFile("Alpha").getFullPathName().toRawUTF8(), 0555); },
          [](const juce::File& p) { chmod(p.getChildFile("Alpha").getFullPathName().toRawUTF8(), 0755); } },
    };

    const auto bank = fixture.make(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        presets.deleteRecursively();
        settingsPath.deleteFile();
        file("Alpha").createDirectory();
        file("Alpha/Mine.qvnp").replaceWithText("user preset");
        c.block(presets);
        const bool hadUserFile = file("Alpha/Mine.qvnp").existsAsFile();

        start(bank);
        const bool blocked = settings()->getIntValue(FactoryBank::installedVersionKey) == 0;
        if (blocked)
            EXPECT_FALSE(bank.restore(presets, *settings()));
        if (presets.isDirectory())
            for (const auto& f : tree())
                EXPECT_FALSE(f.endsWith(".partial") && ! f.contains("keep")) << f; // nothing half-written

        c.unblock(presets);
        if (! presets.isDirectory())
            file("Alpha").createDirectory();
        if (hadUserFile)
            EXPECT_EQ(file("Alpha/Mine.qvnp").loadFileAsString(), "user preset");
        start(bank); // tried again once the place is writable
        EXPECT_TRUE(file("Alpha/One.qvnp").existsAsFile());
        EXPECT_TRUE(file("Beta & Co/Only.qvnp").existsAsFile());
        EXPECT_EQ(settings()->getIntValue(FactoryBank::installedVersionKey), 1);
    }
}

//==============================================================================
// The processor's side: the embedded bank, the real presets folder and settings file.

class FactoryBankOnStart : public ::testing::Test
{
protected:
    CleanPresetsFolder folder; // also records the bank as installed, as a returning user would have it

    static void forgetInstalledVersion()
    {
        juce::PropertiesFile settings(Quorvane::PluginProcessor::getSettingsFileOptions());
        settings.removeValue(FactoryBank::installedVersionKey);
        settings.saveIfNeeded();
    }

    static bool rendersSound(Quorvane::PluginProcessor& processor)
    {
        processor.prepareToPlay(44100.0, 256);
        auto audio = makeSine(440.0, 44100.0, 256);
        juce::MidiBuffer midi;
        processor.processBlock(audio, midi);
        return allFinite(audio) && peak(audio) > 0.1f;
    }
};

TEST_F(FactoryBankOnStart, ANewInstanceInstallsTheBankOnceAndKeepsWorkingWhenItCannot)
{
    const auto& bank = FactoryBank::embedded();
    ASSERT_FALSE(bank.getPresets().empty());
    const auto& first = bank.getPresets().front();

    {
        Quorvane::PluginProcessor processor; // bank recorded as installed: nothing written
        EXPECT_FALSE(first.fileIn(folder.folder()).exists());
    }

    forgetInstalledVersion();
    {
        Quorvane::PluginProcessor processor;
        for (const auto& preset : bank.getPresets())
            EXPECT_TRUE(preset.fileIn(folder.folder()).existsAsFile()) << preset.name;
    }
    first.fileIn(folder.folder()).deleteFile();
    {
        Quorvane::PluginProcessor processor;
        EXPECT_FALSE(first.fileIn(folder.folder()).exists());
    }

    // A category that cannot be created: the instance starts and plays all the same.
    forgetInstalledVersion();
    folder.folder().getChildFile(first.category).deleteRecursively();
    folder.folder().getChildFile(first.category).replaceWithText("in the way");
    Quorvane::PluginProcessor processor;
    EXPECT_TRUE(rendersSound(processor));
    EXPECT_EQ(folder.folder().getChildFile(first.category).loadFileAsString(), "in the way");
}


TEST_F(FactoryBankOnStart, AUserOfTheFirstBankGetsTheNewPresetsAndKeepsTheirOwnChoices)
{
    const auto& bank = FactoryBank::embedded();
    ASSERT_GT(bank.getVersion(), 1);
    std::vector<const FactoryBank::Preset*> firstBank, added;
    for (const auto& preset : bank.getPresets())
        (preset.since == 1 ? firstBank : added).push_back(&preset);
    ASSERT_GE(firstBank.size(), 2u);
    ASSERT_FALSE(added.empty());

    // The first bank as a user left it: one preset edited, one deleted, the rest as shipped.
    {
        juce::PropertiesFile settings(Quorvane::PluginProcessor::getSettingsFileOptions());
        settings.setValue(FactoryBank::installedVersionKey, 1);
        settings.saveIfNeeded();
    }
    for (const auto* preset : firstBank)
    {
        preset->fileIn(folder.folder()).getParentDirectory().createDirectory();
        preset->fileIn(folder.folder()).replaceWithData(preset->data, preset->size);
    }
    const auto edited = firstBank[0]->fileIn(folder.folder()), deleted = firstBank[1]->fileIn(folder.folder());
    edited.replaceWithText("edited");
    deleted.deleteFile();

    {
        Quorvane::PluginProcessor processor;
    }
    for (const auto* preset : added)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(preset->fileIn(folder.folder()).loadFileAsData(bytes)) << preset->name;
        EXPECT_EQ(bytes, juce::MemoryBlock(preset->data, preset->size)) << preset->name;
    }
    EXPECT_EQ(edited.loadFileAsString(), "edited");
    EXPECT_FALSE(deleted.exists());

    juce::PropertiesFile settings(Quorvane::PluginProcessor::getSettingsFileOptions());
    EXPECT_EQ(settings.getIntValue(FactoryBank::installedVersionKey), bank.getVersion());
    EXPECT_TRUE(bank.restore(folder.folder(), settings));
    EXPECT_TRUE(deleted.existsAsFile());
    EXPECT_EQ(edited.loadFileAsString(), "edited");
}

} // namespace
