#include "editor/controllers/MidiProgramChangeController.h"

#include "processor/PluginProcessor.h"

void MidiProgramChangeController::update(QuorvaneAudioProcessor& processor)
{
    processor.applyPendingProgramChange(true);
}
