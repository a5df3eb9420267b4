#include "persistence/PresetsManager.h"

namespace quorvane
{

const juce::String PresetsManager::defaultPresetName { "User_Default" };
const juce::String PresetsManager::fallbackPresetName { "Zideru1" };
const juce::String PresetsManager::presetFileExtension { "qvnp" };
const juce::String PresetsManager::presetWildcard { "*.qvnp" };
const juce::String PresetsManager::programChangeFolderName { "MIDI" };
const juce::String PresetsManager::initialPresetName { "INIT" };

const juce::String& PresetsManager::presetsFolderPath()
{
    // Built on first use rather than at library load, so that a home folder set by the
    // embedding program before it creates a processor is honoured.
    static const juce::String path = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName()
                                     + "/Library/Audio/Presets/" + "Velmor_Sonics" + "/" + "Quorvane";
    return path;
}

juce::File PresetsManager::getPresetsFolder()
{
    return juce::File(presetsFolderPath());
}

juce::File PresetsManager::getProgramChangeFolder()
{
    return getPresetsFolder().getChildFile(programChangeFolderName);
}

void PresetsManager::createFolders()
{
    if (getPresetsFolder().createDirectory().wasOk())
        getProgramChangeFolder().createDirectory();
}

juce::File PresetsManager::getDefaultPresetFile() const
{
    return presetNameToFile(defaultPresetName);
}

juce::File PresetsManager::presetNameToFile(const juce::String& name)
{
    return juce::File(presetsFolderPath() + "/" + name + "." + presetFileExtension);
}

juce::StringArray PresetsManager::getPresetNames()
{
    juce::StringArray names;
    const auto folder = getPresetsFolder();
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, presetWildcard, juce::File::findFiles))
            if (entry.getFile().getFileExtension() == "." + presetFileExtension) // the wildcard ignores case
                names.add(entry.getFile().getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

juce::File PresetsManager::getStartupPresetFile() const
{
    for (const auto& file : { getDefaultPresetFile(), presetNameToFile(fallbackPresetName) })
        if (file.existsAsFile())
            return file;
    return {};
}

juce::String PresetsManager::getCurrentPresetName() const
{
    const juce::ScopedLock sl(lock);
    return currentPresetName;
}

void PresetsManager::setCurrentPresetName(const juce::String& name)
{
    const juce::ScopedLock sl(lock);
    currentPresetName = name;
}

juce::File PresetsManager::getCurrentPresetFile() const
{
    const juce::ScopedLock sl(lock);
    return currentPresetFile;
}

void PresetsManager::setCurrentPresetFile(const juce::File& file)
{
    const juce::ScopedLock sl(lock);
    currentPresetFile = file;
}

} // namespace quorvane
