#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvane
{

/** Sets a parameter to a normalised value as one host gesture, the way an editor control does.
    One place for the editor's controllers and the MIDI CC mapper. */
inline void setParameterAsGesture(juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValue(normalisedValue);
    parameter.sendValueChangedMessageToListeners(normalisedValue);
    parameter.endChangeGesture();
}

} // namespace Quorvane
