/*
 * Reads the host tempo for the tempo-synced kernels.
 */
#include "dsp/KernelProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvane
{

double readKernelTempo(juce::AudioPlayHead* playHead)
{
    double bpm = 120.0;
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (std::isfinite(*hostBpm))
                    bpm = (double) (float) *hostBpm;
    // A host at 1200 BPM yields 999, one at 10 yields 20, and a NaN tempo stays 120.
    return clampValue(bpm, 20.0, 999.0);
}

} // namespace Quorvane
