#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Quorvane
{

/** One preset of the bank as the build embeds it (see cmake/EmbedFactoryBank.cmake). */
struct EmbeddedPreset
{
    int since;            // bank version that introduced the preset
    const char* category; // UTF-8; also the name of its sub-folder of the presets folder
    const char* name;     // UTF-8; the file name without extension
    const char* data;     // the preset file, byte for byte
    int size;
};

namespace factorybankdata
{
    extern const EmbeddedPreset presets[];
    extern const int numPresets;
} // namespace factorybankdata

/** The factory presets that ship inside the plug-in, and their installation into the presets
    folder.

    The bank has a version: the highest version that introduced one of its presets. The settings
    file records the version last installed. When an instance starts with a newer bank, the
    presets introduced after the recorded version are written, each into the sub-folder of its
    category, and the new version is recorded. A file that exists is never replaced, and a preset
    the user deleted comes back only through restore(), so deleting is how users prune the bank. */
class FactoryBank
{
public:
    struct Preset
    {
        int since = 1;
        juce::String category, name;
        const void* data = nullptr;
        size_t size = 0;

        /** Where the preset belongs in a presets folder: <folder>/<category>/<name>.qvnp. */
        juce::File fileIn(const juce::File& presetsFolder) const;
        /** The preset's state document; nothing if the bytes are not one. */
        std::unique_ptr<juce::XmlElement> readDocument() const;
    };

    /** The presets must outlive the bank; their data is not copied. */
    explicit FactoryBank(std::vector<Preset> presets);

    /** The bank built into this binary. */
    static const FactoryBank& embedded();

    const std::vector<Preset>& getPresets() const { return presets; }
    int getVersion() const { return version; }

    /** The preset of that category and name, exactly as spelled; nullptr if there is none. */
    const Preset* find(const juce::String& category, const juce::String& name) const;

    /** The settings-file key holding the version last installed. */
    static const juce::String installedVersionKey;

    /** At instance start: if the bank is newer than the version recorded in the settings, writes
        the presets introduced since then that have no file yet, and records the bank's version
        once every one of them is in place (a failed write is tried again at the next start).
        Costs one settings lookup when the bank is current. Returns the number of files written. */
    int installIfNewer(const juce::File& presetsFolder, juce::PropertiesFile& settings) const;

    /** Writes every preset of the bank that has no file, whatever the recorded version, and
        records the version when all are in place. Returns false if a file could not be written. */
    bool restore(const juce::File& presetsFolder, juce::PropertiesFile& settings) const;

private:
    struct WriteResult
    {
        int written = 0;
        bool complete = true;
    };

    /** Writes the presets introduced after newerThan that have no file; never replaces a file
        and stops at the first failure (a read-only or full disk fails the same way for all). */
    WriteResult writeMissing(const juce::File& presetsFolder, int newerThan) const;
    void recordVersion(juce::PropertiesFile& settings) const;

    std::vector<Preset> presets;
    int version = 0;
};

} // namespace Quorvane
