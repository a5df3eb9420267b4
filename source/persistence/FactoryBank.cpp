#include "persistence/FactoryBank.h"

#include "persistence/PresetsManager.h"
#include "persistence/XmlFiles.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <unistd.h>
#endif

namespace Quorvane
{

namespace
{
    /** Puts a complete file at target unless something is already there. The bytes go to a
        hidden sibling first; a hard link then creates the target only if the name is free,
        atomically, so neither a user's file nor one another instance is writing is replaced,
        and a failed write leaves no partial preset behind. */
    bool writeNewFile(const juce::File& target, const void* data, size_t size)
    {
        const auto temporary = target.getSiblingFile("." + target.getFileName() + ".partial");
        temporary.deleteFile();
        bool written = false;
        {
            juce::FileOutputStream out(temporary);
            written = out.openedOk() && out.write(data, size) && (out.flush(), out.getStatus().wasOk());
        }
        bool placed = false;
        if (written)
        {
           #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
            placed = ::link(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
           #else
            placed = ! target.exists() && temporary.moveFileTo(target);
           #endif
        }
        temporary.deleteFile();
        return placed;
    }
} // namespace

const juce::String FactoryBank::installedVersionKey { "factory_bank_version" };

juce::File FactoryBank::Preset::fileIn(const juce::File& presetsFolder) const
{
    return presetsFolder.getChildFile(category).getChildFile(name + "." + PresetsManager::presetFileExtension);
}

std::unique_ptr<juce::XmlElement> FactoryBank::Preset::readDocument() const
{
    return xmlfiles::parse(data, size);
}

FactoryBank::FactoryBank(std::vector<Preset> p) : presets(std::move(p))
{
    for (const auto& preset : presets)
        version = std::max(version, preset.since);
}

const FactoryBank& FactoryBank::embedded()
{
    static const FactoryBank bank = [] {
        std::vector<Preset> list;
        for (int i = 0; i < factorybankdata::numPresets; ++i)
        {
            const auto& e = factorybankdata::presets[i];
            list.push_back({ e.since, juce::String::fromUTF8(e.category), juce::String::fromUTF8(e.name), e.data,
                             (size_t) e.size });
        }
        return FactoryBank(std::move(list));
    }();
    return bank;
}

const FactoryBank::Preset* FactoryBank::find(const juce::String& category, const juce::String& name) const
{
    for (const auto& preset : presets)
        if (preset.category == category && preset.name == name)
            return &preset;
    return nullptr;
}

FactoryBank::WriteResult FactoryBank::writeMissing(const juce::File& presetsFolder, int newerThan) const
{
    WriteResult result;
    for (const auto& preset : presets)
    {
        if (preset.since <= newerThan)
            continue;
        const auto file = preset.fileIn(presetsFolder);
        if (file.exists()) // a file or a folder of that name: the user's, left alone
            continue;
        if (! file.getParentDirectory().createDirectory().wasOk() || ! writeNewFile(file, preset.data, preset.size))
        {
            // Lost a race against another instance writing the same preset: that is success.
            if (file.existsAsFile())
                continue;
            result.complete = false;
            break;
        }
        ++result.written;
    }
    return result;
}

void FactoryBank::recordVersion(juce::PropertiesFile& settings) const
{
    // Never lowered: an older plug-in must not make a newer one install its bank again.
    if (settings.getIntValue(installedVersionKey, 0) >= version)
        return;
    settings.setValue(installedVersionKey, version);
    // At once rather than after the file's delay: instances a host creates next read it.
    settings.saveIfNeeded();
}

int FactoryBank::installIfNewer(const juce::File& presetsFolder, juce::PropertiesFile& settings) const
{
    const int installed = settings.getIntValue(installedVersionKey, 0);
    if (installed >= version)
        return 0;

    const auto result = writeMissing(presetsFolder, installed);
    if (result.complete)
        recordVersion(settings);
    return result.written;
}

bool FactoryBank::restore(const juce::File& presetsFolder, juce::PropertiesFile& settings) const
{
    const auto result = writeMissing(presetsFolder, 0);
    if (result.complete)
        recordVersion(settings);
    return result.complete;
}

} // namespace Quorvane
