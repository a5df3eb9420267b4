/*
 * Tests the settings file that processor instances share to remember the editor size: its
 * location, the defaults when it is absent or unreadable, and persistence across instances. Values
 * set by one instance are expected on disk once that instance is destroyed, and every later
 * instance reads them back. Each test deletes the file at the end so no settings leak between
 * runs.
 */
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(SettingsFile, RemembersTheEditorSizeAcrossInstances)
{
    // The file sits in .config under the home folder, not in the presets folder.
    const auto file = Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile();
    EXPECT_EQ(file, juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                        .getChildFile(".config/Velmor_Sonics/Quorvane.prefs"));
    file.deleteFile();

    {
        Quorvane::PluginProcessor fresh;
        ASSERT_NE(fresh.settingsFile, nullptr);
        // The second argument is the fallback returned when the key is absent, here 980 by 600.
        EXPECT_EQ(fresh.settingsFile->getIntValue("editor_width", 980), 980) << "a new user";
        EXPECT_EQ(fresh.settingsFile->getIntValue("editor_height", 600), 600);
        fresh.settingsFile->setValue("editor_width", 1470);
        fresh.settingsFile->setValue("editor_height", 900);
    } // saved on destruction, long before its 3 s timer

    ASSERT_TRUE(file.existsAsFile());
    EXPECT_NE(juce::parseXML(file), nullptr) << "stored as XML";
    {
        // Two instances alive at once must both see the stored size.
        Quorvane::PluginProcessor a, b;
        for (auto* p : { &a, &b })
        {
            EXPECT_EQ(p->settingsFile->getIntValue("editor_width", 980), 1470);
            EXPECT_EQ(p->settingsFile->getIntValue("editor_height", 600), 900);
        }
    }

    file.deleteFile();
    Quorvane::PluginProcessor afterDeletion;
    EXPECT_EQ(afterDeletion.settingsFile->getIntValue("editor_width", 980), 980);
}

TEST(SettingsFile, AnUnreadableFileGivesTheDefaults)
{
    const auto file = Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile();
    file.getParentDirectory().createDirectory();
    // A document cut off inside its first element; the instance still starts and reads the
    // defaults.
    file.replaceWithText("<PROPERTIES><VALUE name=\"editor_width\"");
    {
        Quorvane::PluginProcessor p;
        EXPECT_EQ(p.settingsFile->getIntValue("editor_width", 980), 980);
    }
    file.deleteFile();
    file.createDirectory(); // a folder in its place: nothing can be read or written
    {
        Quorvane::PluginProcessor p;
        EXPECT_EQ(p.settingsFile->getIntValue("editor_height", 600), 600);
        // Writing to a location that is a folder must not replace or remove it.
        p.settingsFile->setValue("editor_height", 700);
    }
    EXPECT_TRUE(file.isDirectory());
    file.deleteRecursively();
}

} // namespace
