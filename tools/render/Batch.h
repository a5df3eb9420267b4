#pragma once

// The batch form: -o DIR IN1 IN2 ... renders every input from a fresh processor with the same
// state, N at a time, and goes on past the inputs that fail.

#include "Options.h"
#include "RenderJob.h"

namespace render
{

/** Renders the batch; returns the exit status (0 when every input was rendered). Runs on the
    message thread, which makes and destroys the processors the workers use. */
int runBatch(const Options& options, const std::vector<MidiEvent>& midi);

/** The audio files a batch takes from a directory: readable extensions, not hidden, in
    natural order. */
juce::Array<juce::File> audioFilesIn(const juce::File& directory);

} // namespace render
