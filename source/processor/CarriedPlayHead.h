#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvane
{

/** The play head every reader of a block sees (sequencers, tempo-synced effects, long-block
    pieces). LV2 hosts send a position only when the transport changes (start, stop, locate,
    tempo), and JUCE's LV2 wrapper reports nothing in the blocks between. So the last reported
    position is carried forward by the samples rendered since, at its tempo, while the host
    says nothing; whatever the host reports replaces it at once. Until the host has reported a
    position there is no play head at all, as with a host that has none. */
class CarriedPlayHead : public juce::AudioPlayHead
{
public:
    /** Called from prepareToPlay. A new sample rate forgets the carried position, whose time in
        samples would be wrong; the same rate keeps it, since LV2 hosts do not report again after
        a re-prepare (a preset load prepares while the transport rolls). */
    void prepare(double newSampleRate) noexcept;

    /** Reads the host once at the start of a block of numSamples; returns the play head for the
        block (this, or nullptr while no position is known). */
    juce::AudioPlayHead* beginBlock(juce::AudioPlayHead* host, int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    void advance(juce::int64 numSamples) noexcept;

    juce::Optional<PositionInfo> position; // at the first sample of the current block
    juce::int64 blockLength = 0;           // samples of the current block
    double sampleRate = 0.0;
};

} // namespace Quorvane
