#pragma once

#include <juce_core/juce_core.h>

namespace Quorvane
{

/** Maps MIDI program numbers to the preset files of the program-change folder: program 0 is the
    first file in natural order, program 1 the second, and so on. */
class ProgramChangeManager
{
public:
    /** File names (with extension) of the program-change presets, naturally sorted
        (A2, A10, B). Empty when the folder is missing. */
    static juce::StringArray createProgramList();

    /** The preset file for a program, or none when the list has no such entry. A program equal
        to the list size names the folder itself, which loaders skip as a directory. */
    static juce::File getPresetFileForMIDIProgramChange(const juce::StringArray& list, int program);
};

} // namespace Quorvane
