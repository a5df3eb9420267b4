#pragma once

// The render loop: a processor set up from the options renders one input file into one output
// file, block by block, with the play head and the MIDI file's events.

#include "Options.h"
#include "OutputFile.h"

#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

namespace render
{

class InputFile;
class Progress;

juce::File fileFromArgument(const juce::String& path);

/** A new processor with --state, --midi-map, --set and --steps applied (message thread);
    fails on a bad one. */
std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(const Options& options);

struct MidiEvent
{
    double seconds;
    juce::MidiMessage message;
};

/** The channel messages of a standard MIDI file (format 0 or 1) at their times, in order. */
std::vector<MidiEvent> readMidiFile(const juce::File& file);

/** Renders input (plus the tail) through processor into output, reporting to progress.
    Prepares the processor itself; the output is in place when this returns. */
void renderFile(Quorvane::PluginProcessor& processor, const Options& options, const std::vector<MidiEvent>& midi,
                InputFile& input, const juce::File& output, OutputFormat format, Progress& progress);

} // namespace render
