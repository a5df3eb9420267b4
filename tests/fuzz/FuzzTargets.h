#pragma once

// Entry points shared by the libFuzzer programs (fuzz/) and the corpus replay test: each feeds
// untrusted bytes into one way a document reaches the processor, then renders a block with
// controller messages, and reports whether the processor is still sound (output finite, not
// left suspended).

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace fuzzing
{

enum class Target
{
    stateRestore, // host state bytes, and the same bytes as a state document's text
    presetFile,   // the bytes as a preset file
    midiMap       // the bytes as a MIDI map file
};

/** Names of the corpus folders: "state", "preset", "map". */
const char* corpusName(Target target);

/** A processor prepared for fuzzing: 48 kHz, 64-sample blocks. */
std::unique_ptr<Quorvane::PluginProcessor> makeProcessor();

bool run(Target target, Quorvane::PluginProcessor& processor, const std::uint8_t* data, std::size_t size);

} // namespace fuzzing
