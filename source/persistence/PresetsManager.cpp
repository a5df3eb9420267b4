/*
 * Finds the per-user presets folder and maps preset names to files in it. Lists the presets at the
 * top level and in one level of sub-folders. Merges in the bank presets that have no file yet,
 * giving the catalogue that findPreset searches. Keeps the current preset name and file, each read
 * and written only under the lock.
 */
#include "persistence/PresetsManager.h"

#include "persistence/XmlFiles.h"

namespace Quorvane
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
    // The program-change folder is made only if its parent was made or already exists, since it
    // could not be created without it.
    if (getPresetsFolder().createDirectory().wasOk())
        getProgramChangeFolder().createDirectory();
}

juce::File PresetsManager::getDefaultPresetFile() const
{
    return presetNameToFile(defaultPresetName);
}

juce::File PresetsManager::presetNameToFile(const juce::String& name)
{
    // Concatenation keeps the name whole. "Lead.v2" becomes ".../Lead.v2.qvnp", and a name holding
    // '/' points into a sub-folder.
    return juce::File(presetsFolderPath() + "/" + name + "." + presetFileExtension);
}

namespace
{
    /** Names (without extension) of the preset files directly in a folder, naturally sorted. */
    juce::StringArray presetNamesIn(const juce::File& folder)
    {
        juce::StringArray names;
        // A missing folder, or a plain file of that name, gives an empty list rather than an
        // error.
        if (folder.isDirectory())
            for (const auto& entry :
                 juce::RangedDirectoryIterator(folder, false, PresetsManager::presetWildcard, juce::File::findFiles))
                if (entry.getFile().getFileExtension() == "." + PresetsManager::presetFileExtension) // the wildcard ignores case
                    names.add(entry.getFile().getFileNameWithoutExtension());
        names.sortNatural();
        return names;
    }
} // namespace

juce::StringArray PresetsManager::getPresetNames()
{
    return presetNamesIn(getPresetsFolder());
}

juce::String PresetsManager::Entry::path() const
{
    return category.isEmpty() ? name : category + "/" + name;
}

std::unique_ptr<juce::XmlElement> PresetsManager::Entry::readDocument() const
{
    // A bank entry has an empty file, so its embedded bytes are parsed instead of reading from
    // disk.
    return builtIn != nullptr ? builtIn->readDocument() : xmlfiles::readFile(file);
}

std::vector<PresetsManager::Entry> PresetsManager::getPresetList(bool includeProgramChangeFolder)
{
    std::vector<Entry> list;
    const auto folder = getPresetsFolder();
    // Every folder goes through presetNamesIn, so each category gets the same extension-case
    // filter and natural sort. The file is rebuilt from the name.
    const auto addFolder = [&list](const juce::String& category, const juce::File& from) {
        for (const auto& name : presetNamesIn(from))
            list.push_back({ category, name, from.getChildFile(name + "." + presetFileExtension) });
    };

    addFolder({}, folder);
    juce::StringArray categories;
    // Hidden directories are skipped. The program-change folder is matched by its exact spelling,
    // so "midi" would still be listed as a category.
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findDirectories))
            if (! entry.isHidden()
                && (includeProgramChangeFolder || entry.getFile().getFileName() != programChangeFolderName))
                categories.add(entry.getFile().getFileName());
    categories.sortNatural();
    for (const auto& category : categories)
        addFolder(category, folder.getChildFile(category));
    return list;
}

std::vector<PresetsManager::Entry> PresetsManager::getPresetCatalogue(const FactoryBank& bank)
{
    // The program-change folder is included, so its presets can be reached by name as well.
    auto catalogue = getPresetList(true);
    const auto folder = getPresetsFolder();
    // A bank preset whose file exists already appears through the list, so each preset is listed
    // once. Entries added here point into the bank, which must outlive them.
    for (const auto& preset : bank.getPresets())
        if (! preset.fileIn(folder).existsAsFile())
            catalogue.push_back({ preset.category, preset.name, {}, &preset });
    return catalogue;
}

std::optional<PresetsManager::Entry> PresetsManager::findPreset(const juce::String& name, const FactoryBank& bank)
{
    // The last '/' splits the name: "A/B/C" gives category "A/B" and name "C", and "/X" gives the
    // empty category. With no slash, the first match in catalogue order wins, so top-level files
    // come before sub-folders and files come before the bank.
    const auto slash = name.lastIndexOfChar('/');
    for (auto& entry : getPresetCatalogue(bank))
        if (slash < 0 ? entry.name == name
                      : entry.category == name.substring(0, slash) && entry.name == name.substring(slash + 1))
            return entry;
    return std::nullopt;
}

juce::File PresetsManager::getStartupPresetFile() const
{
    // The default preset is tried first, then the fallback. The first one that exists as a file
    // wins.
    for (const auto& file : { getDefaultPresetFile(), presetNameToFile(fallbackPresetName) })
        if (file.existsAsFile())
            return file;
    return {};
}

juce::String PresetsManager::getCurrentPresetName() const
{
    // The string is copied while the lock is held, so the caller never shares it with a writer.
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

} // namespace Quorvane
