#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace quorvane
{

/** The output display: JUCE's visualiser, redrawn on its timer only when points arrived
    since its last frame. With no audio running it costs nothing. */
class OutputScope : public juce::AudioVisualiserComponent
{
public:
    OutputScope() : juce::AudioVisualiserComponent(1) {}

    /** Adds one point (a value of the single channel); callable from the audio thread. */
    void pushPoint(float value) noexcept { pushPoints(&value, 1); }

    /** Adds n points at once; callable from the audio thread. */
    void pushPoints(const float* values, int n) noexcept
    {
        const float* channel[] = { values };
        pushBuffer(channel, 1, n);
        pointsArrived.store(true, std::memory_order_relaxed);
    }

private:
    void timerCallback() override
    {
        if (pointsArrived.exchange(false, std::memory_order_relaxed))
            repaint();
    }

    std::atomic<bool> pointsArrived { false };
};

} // namespace quorvane
