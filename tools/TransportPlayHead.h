#pragma once

// The transport the command-line tools play to the processor: from sample 0 at a fixed tempo in
// 4/4, moved by the render loop, as a host plays a song from its start.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace Quorvane
{

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double sampleRate = 44100.0;
    juce::int64 time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setTimeSignature(TimeSignature { 4, 4 });
        info.setTimeInSamples(time);
        info.setTimeInSeconds((double) time / sampleRate);
        const double ppq = (double) time / sampleRate * bpm / 60.0;
        info.setPpqPosition(ppq);
        info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
        info.setIsPlaying(true);
        return info;
    }
};

} // namespace Quorvane
