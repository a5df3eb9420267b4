/*
 * Maps each output sample to one of the step values by taking the host's sample position modulo a
 * cycle of numSteps steps and dividing by the step length. The direction field then picks forward,
 * reversed or random order. perform fills the whole block and leaves the last step in currentStep.
 * previousPosition carries across calls, so a random step is drawn only when the position changes.
 */
#include "processor/Sequencer.h"

namespace Quorvane
{

Sequencer::Sequencer() : steps(16, 0.0f)
{
    random.setSeedRandomly();
}

void Sequencer::perform(float* destination, int numSamples, juce::AudioPlayHead* playHead)
{
    juce::int64 time = 0;
    double bpm = 120.0;

    if (playHead != nullptr)
    {
        // A position without a time or a tempo reads as 0 and 120 BPM.
        if (const auto position = playHead->getPosition())
        {
            hostTime = position->getTimeInSamples().orFallback(0);
            hostBpm = position->getBpm().orFallback(120.0);
        }
        time = hostTime;
        bpm = hostBpm;
        // Setting -1 forces a new random draw at the first sample, whose position always differs
        // from -1.
        if (time == 0)
            previousPosition = -1;
    }
    else
    {
        previousPosition = -1;
    }

    if (numSamples < 1)
        return;

    const int numStepsNow = juce::jlimit(1, 16, numSteps);
    const int divisionsNow = juce::jmax(1, divisions);
    const double beats = std::isfinite(bpm) ? juce::jmax(1.0, bpm) : 120.0;
    // Very high tempos would give steps of 0 samples: one sample is the shortest step.
    const auto samplesPerStep = juce::jmax((juce::int64) 1,
                                           (juce::int64) (int) (sampleRate * 60.0 / beats * 4.0) / divisionsNow);
    const juce::int64 cycle = samplesPerStep * numStepsNow;
    const double reciprocal = 1.0 / (double) samplesPerStep;

    int stepIndex = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const juce::int64 p = time + i;
        // Positions before sample 1 map to step position 0.
        const juce::int64 q = p < 1 ? 0 : p % cycle;
        const int position = (int) ((double) q * reciprocal);

        if (direction == 1)
        {
            stepIndex = numStepsNow - 1 - position;
        }
        else if (direction == 2)
        {
            if (position != previousPosition)
                randomStep = random.nextInt(numStepsNow);
            stepIndex = randomStep;
        }
        else
        {
            stepIndex = position;
        }

        destination[i] = steps[(size_t) juce::jlimit(0, 15, stepIndex)];
        previousPosition = position;
    }

    currentStep = stepIndex;
}

} // namespace Quorvane
