#include "editor/controllers/GlobalParametersController.h"

#include "processor/PluginProcessor.h"

GlobalParametersController::GlobalParametersController(juce::AudioProcessorValueTreeState& parameters,
                                                       GlobalView& view)
    : dryWetAttachment(std::make_unique<Attachment>(parameters, QuorvaneAudioProcessor::globalDryWetParamID,
                                                    view.dryWetKnob.slider)),
      inputAttachment(std::make_unique<Attachment>(parameters, QuorvaneAudioProcessor::globalAmpInParamID,
                                                   view.inputKnob.slider)),
      outputAttachment(std::make_unique<Attachment>(parameters, QuorvaneAudioProcessor::globalAmpOutParamID,
                                                    view.outputKnob.slider))
{
}
