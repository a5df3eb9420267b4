#pragma once

namespace Quorvane
{

class PluginProcessor;

/** Applies, from the editor's timer, the MIDI program change the audio thread recorded: as a
    full preset load, so that the effects start clean and every block shows its pad. */
struct MidiProgramChangeController
{
    static void update(PluginProcessor& processor);
};

} // namespace Quorvane
