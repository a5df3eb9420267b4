#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvane
{

/** Each click of the button steps the parameter to its next whole value, wrapping from the end
    of the range back to its start. */
class CyclingButtonParameterBinder : public juce::Button::Listener
{
public:
    CyclingButtonParameterBinder(juce::Button& button, juce::AudioProcessorParameter* parameter,
                                 const juce::NormalisableRange<float>& range);
    ~CyclingButtonParameterBinder() override;

    void buttonClicked(juce::Button*) override;

private:
    juce::Button* button;
    juce::AudioProcessorParameter* parameter;
    juce::NormalisableRange<float> range;
    // Live records a gesture per click as an undo step and mishandles these quick ones.
    bool noGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CyclingButtonParameterBinder)
};

} // namespace Quorvane
