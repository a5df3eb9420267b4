#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvane
{

/** Shows a parameter's value text in a label and keeps it current. Changes made on the
    message thread show at once; changes from other threads (host automation) a moment later. */
class ValueDisplayBinding : public juce::AudioProcessorValueTreeState::Listener, public juce::AsyncUpdater
{
public:
    ValueDisplayBinding(juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                        juce::Label& label);
    ~ValueDisplayBinding() override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

private:
    /** Message thread only: the text is produced here, never on the calling thread, so the
        string is not shared between threads. */
    void refresh();

    juce::AudioProcessorValueTreeState& state;
    juce::String parameterID;
    juce::Label& label;
    juce::String currentText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueDisplayBinding)
};

} // namespace Quorvane
