#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Quorvane
{

/** Turns up to 16 step values into a per-sample staircase locked to the host's sample
    position and tempo. It keeps no clock: every sample's step comes from the host time. */
class Sequencer
{
public:
    Sequencer();

    void perform(float* destination, int numSamples, juce::AudioPlayHead* playHead);

    int divisions = 16;
    int numSteps = 16;
    int direction = 0;
    double sampleRate = 44100.0;
    // The host's time and tempo as read last; kept while the host gives no position.
    juce::int64 hostTime = 0;
    double hostBpm = 120.0;
    std::vector<float> steps;
    int previousPosition = -1;
    int currentStep = 0;
    int randomStep = 0;
    juce::Random random;
};

} // namespace Quorvane
