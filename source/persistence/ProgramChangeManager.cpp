/*
 * Builds a sorted list of program-change preset file names and turns a MIDI program number into a
 * file by indexing that list.
 */
#include "persistence/ProgramChangeManager.h"

#include "persistence/PresetsManager.h"

namespace Quorvane
{

juce::StringArray ProgramChangeManager::createProgramList()
{
    juce::StringArray list;
    const auto folder = PresetsManager::getProgramChangeFolder();
    if (folder.isDirectory())
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, PresetsManager::presetWildcard, juce::File::findFiles))
            list.add(entry.getFile().getFileName());
    list.sortNatural();
    return list;
}

juce::File ProgramChangeManager::getPresetFileForMIDIProgramChange(const juce::StringArray& list, int program)
{
    // Negative programs return no file.
    if (program < 0 || program > list.size())
        return {};
    return PresetsManager::getProgramChangeFolder().getChildFile(list[program]);
}

} // namespace Quorvane
