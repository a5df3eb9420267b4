/*
 * Binds the global view's dry/wet, input and output knobs to their parameters through three slider
 * attachments built in the constructor.
 */
#include "editor/controllers/GlobalParametersController.h"

#include "processor/PluginProcessor.h"

namespace Quorvane
{

// The attachments hold references to the view's sliders, so the view must outlive this controller.
GlobalParametersController::GlobalParametersController(juce::AudioProcessorValueTreeState& parameters,
                                                       GlobalView& view)
    : dryWetAttachment(std::make_unique<Attachment>(parameters, PluginProcessor::globalDryWetParamID,
                                                    view.dryWetKnob.slider)),
      inputAttachment(std::make_unique<Attachment>(parameters, PluginProcessor::globalAmpInParamID,
                                                   view.inputKnob.slider)),
      outputAttachment(std::make_unique<Attachment>(parameters, PluginProcessor::globalAmpOutParamID,
                                                    view.outputKnob.slider))
{
}

} // namespace Quorvane
