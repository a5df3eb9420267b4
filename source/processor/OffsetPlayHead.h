#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvane
{

/** Reports a host's position shifted by a number of samples, so that a long block rendered
    in pieces sees the position of each piece's first sample. */
class OffsetPlayHead : public juce::AudioPlayHead
{
public:
    juce::AudioPlayHead* host = nullptr;
    juce::int64 offset = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (host == nullptr)
            return {};
        auto position = host->getPosition();
        if (position && offset != 0)
            if (const auto time = position->getTimeInSamples())
                position->setTimeInSamples(*time + offset);
        return position;
    }
};

} // namespace Quorvane
