#pragma once

#include "persistence/FactoryBank.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace Quorvane
{

/** Where presets live and how they are named, plus the processor's current preset name.

    Presets are state documents in one per-user folder; the processor loads and writes them
    (it owns the state), this class only knows the files. The current preset name is read by the
    editor and written by state restores, both on the message thread; it is guarded anyway
    because some hosts ask for the state from other threads. */
class PresetsManager
{
public:
    static const juce::String defaultPresetName;     // "User_Default"
    static const juce::String fallbackPresetName;    // "Zideru1", tried at startup when there is no default
    static const juce::String presetFileExtension;   // "qvnp"
    static const juce::String presetWildcard;        // "*.qvnp"
    static const juce::String programChangeFolderName; // "MIDI"
    static const juce::String initialPresetName;     // "INIT"

    /** The per-user presets folder, fixed on first use:
        ~/Library/Audio/Presets/Velmor_Sonics/Quorvane. */
    static const juce::String& presetsFolderPath();
    static juce::File getPresetsFolder();
    /** The folder whose presets MIDI program changes select. */
    static juce::File getProgramChangeFolder();

    /** Creates the presets folder and its program-change child; failures are silent and leave
        every preset list empty. */
    static void createFolders();

    juce::File getDefaultPresetFile() const;

    /** The file of a preset named as in the preset list. The extension is appended, so names
        that contain dots map back to their own files. */
    static juce::File presetNameToFile(const juce::String& name);

    /** Names (without extension) of the preset files in the presets folder, naturally sorted
        ("Preset 2" before "Preset 10"). The program-change folder is not included, nor files
        whose extension differs in letter case, as their names would not lead back to them. */
    static juce::StringArray getPresetNames();

    /** A preset as the menu and the renderer find it: a file in the presets folder (category
        empty at the top level, else its sub-folder) or, with no file, a preset of the bank. */
    struct Entry
    {
        juce::String category, name;
        juce::File file;
        const FactoryBank::Preset* builtIn = nullptr;

        /** "Category/Name", or the name alone at the top level. */
        juce::String path() const;
        /** The entry's state document: nothing when it cannot be read or is not one. */
        std::unique_ptr<juce::XmlElement> readDocument() const;
    };

    /** The presets of the menu in its order: the top-level presets (as getPresetNames), then for
        each sub-folder in natural order its presets in natural order. The program-change folder
        is left out unless asked for; deeper folders are not searched. */
    static std::vector<Entry> getPresetList(bool includeProgramChangeFolder = false);

    /** Everything a preset name can reach, in lookup order: the files of getPresetList with the
        program-change folder, then each preset of the bank whose file is not in place. */
    static std::vector<Entry> getPresetCatalogue(const FactoryBank& bank = FactoryBank::embedded());

    /** The first catalogue entry called name, or, for "Category/Name", the one of that category
        (an empty category, as in "/Name", means the top level). Exact, case-sensitive names. */
    static std::optional<Entry> findPreset(const juce::String& name, const FactoryBank& bank = FactoryBank::embedded());

    /** The default preset if it is a file, else the fallback preset if it is a file, else none. */
    juce::File getStartupPresetFile() const;

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName(const juce::String& name);
    /** The file the current state was last loaded from or saved to; none at first. */
    juce::File getCurrentPresetFile() const;
    void setCurrentPresetFile(const juce::File& file);

private:
    mutable juce::CriticalSection lock;
    juce::String currentPresetName { initialPresetName };
    juce::File currentPresetFile;
};

} // namespace Quorvane
