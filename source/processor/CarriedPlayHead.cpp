/*
 * Keeps the host's last reported position and, in blocks where the host reports none, moves it
 * forward by the previous block's length before handing it out. prepare sets the rate. beginBlock
 * runs once per block: it replaces, clears or advances the position, and it records the length
 * that the next advance uses.
 */
#include "processor/CarriedPlayHead.h"

namespace Quorvane
{

void CarriedPlayHead::prepare(double newSampleRate) noexcept
{
    // The comparison is exact: any change of rate drops the position.
    if (newSampleRate != sampleRate)
        position = {};
    sampleRate = newSampleRate;
    blockLength = 0;
}

juce::AudioPlayHead* CarriedPlayHead::beginBlock(juce::AudioPlayHead* host, int numSamples) noexcept
{
    if (host == nullptr)
    {
        position = {};
    }
    else if (auto reported = host->getPosition())
    {
        position = reported;
    }
    else
    {
        // Advances by the previous block's length, so the position lands on this block's first
        // sample.
        advance(blockLength);
    }

    // A negative size counts as zero.
    blockLength = juce::jmax(0, numSamples);
    return position ? this : nullptr;
}

void CarriedPlayHead::advance(juce::int64 numSamples) noexcept
{
    // A stopped transport stays where the host left it.
    if (! position || ! position->getIsPlaying() || numSamples == 0)
        return;

    auto& p = *position;
    if (const auto time = p.getTimeInSamples())
        p.setTimeInSamples(*time + numSamples);

    // For example, 512 samples at 48 kHz add about 0.0107 s, which is about 0.0213 quarter notes
    // at 120 bpm.
    const double seconds = sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0;
    if (const auto time = p.getTimeInSeconds())
        p.setTimeInSeconds(*time + seconds);

    const auto bpm = p.getBpm();
    const auto ppq = p.getPpqPosition();
    if (bpm && ppq && std::isfinite(*bpm))
    {
        const double now = *ppq + seconds * *bpm / 60.0;
        p.setPpqPosition(now);

        // Whole bars passed move the bar start and the bar count along.
        const auto signature = p.getTimeSignature();
        const auto barStart = p.getPpqPositionOfLastBarStart();
        if (signature && barStart && signature->numerator > 0 && signature->denominator > 0)
        {
            // 4/4 gives 4 quarter notes per bar, and 6/8 gives 3.
            const double barLength = 4.0 * signature->numerator / signature->denominator;
            // For example, with now at 9.5, the bar start at 4 and 4/4 time, 5.5 / 4 floors to 1
            // bar, so the bar start moves to 8.
            const double bars = std::floor((now - *barStart) / barLength);
            if (bars > 0.0)
            {
                p.setPpqPositionOfLastBarStart(*barStart + bars * barLength);
                if (const auto count = p.getBarCount())
                    p.setBarCount(*count + (juce::int64) bars);
            }
        }
    }

    // The host's wall-clock stamp belongs to the block it came with.
    p.setHostTimeNs({});
}

} // namespace Quorvane
