/*
 * Hands the processor's pending MIDI program change over to be applied.
 */
#include "editor/controllers/MidiProgramChangeController.h"

#include "processor/PluginProcessor.h"

namespace Quorvane
{

void MidiProgramChangeController::update(PluginProcessor& processor)
{
    processor.applyPendingProgramChange(true);
}

} // namespace Quorvane
