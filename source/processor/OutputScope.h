#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Quorvane
{

/** The output display: JUCE's visualiser, fed through a ring of points that the audio thread
    fills with plain stores. JUCE's own push is not for the audio thread's budget: it takes two
    locked operations per point. The visualiser's timer moves new points across on the message
    thread and redraws only when some arrived; with no audio running it costs nothing. */
class OutputScope : public juce::AudioVisualiserComponent
{
public:
    /** 256 levels, each from one (min, max) pair of points. */
    OutputScope() : juce::AudioVisualiserComponent(1)
    {
        setBufferSize(256);
        setSamplesPerBlock(2);
    }

    /** Adds n points; the audio thread's side (one writer). A reader that falls more than the
        ring behind loses the oldest points, never the writer's time. */
    void pushPoints(const float* values, int n) noexcept
    {
        const uint32_t start = written.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            ring[(start + (uint32_t) i) & ringMask].store(values[i], std::memory_order_relaxed);
        written.store(start + (uint32_t) n, std::memory_order_release);
    }

    /** Forgets the points pushed so far and clears the display at the next delivery. Any
        thread: hosts prepare on the audio thread or on the message thread, and the display's
        own state belongs to the message thread alone. */
    void clearPoints() noexcept
    {
        clearFrom.store(written.load(std::memory_order_acquire), std::memory_order_relaxed);
        clearRequested.store(true, std::memory_order_release);
    }

    /** Hands the points pushed since the last call to the visualiser and redraws; the message
        thread's side (one reader), run by the visualiser's timer. */
    void deliverPoints()
    {
        if (clearRequested.exchange(false, std::memory_order_acquire))
        {
            read = clearFrom.load(std::memory_order_relaxed);
            clear();
            repaint();
        }
        const uint32_t end = written.load(std::memory_order_acquire);
        if (end == read)
            return;
        if (end - read > ringSize)
            read = end - ringSize; // even, like every push, so (min, max) pairs stay paired
        float chunk[64];
        while (read != end)
        {
            const int n = (int) std::min<uint32_t>((uint32_t) std::size(chunk), end - read);
            for (int i = 0; i < n; ++i)
                chunk[i] = ring[(read + (uint32_t) i) & ringMask].load(std::memory_order_relaxed);
            const float* channel[] = { chunk };
            pushBuffer(channel, 1, n);
            read += (uint32_t) n;
        }
        repaint();
    }

    static constexpr uint32_t ringSize = 1024; // 0.3 s of points at 48 kHz: many frames' worth

private:
    static constexpr uint32_t ringMask = ringSize - 1;

    void timerCallback() override { deliverPoints(); }

    std::array<std::atomic<float>, ringSize> ring {};
    std::atomic<uint32_t> written { 0 };
    std::atomic<uint32_t> clearFrom { 0 };
    std::atomic<bool> clearRequested { false };
    uint32_t read = 0; // message thread only
};

} // namespace Quorvane
