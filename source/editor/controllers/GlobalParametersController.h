/*
 * Declares a non-copyable controller that owns one slider attachment per master knob. Holding the
 * three attachments is its whole job, and destroying it detaches the knobs.
 */
#pragma once

#include "editor/views/GlobalView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Quorvane
{

/** Attaches the three master knobs to the global parameters. */
class GlobalParametersController
{
public:
    GlobalParametersController(juce::AudioProcessorValueTreeState& parameters, GlobalView& view);

private:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<Attachment> dryWetAttachment, inputAttachment, outputAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalParametersController)
};

} // namespace Quorvane
