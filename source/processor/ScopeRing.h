#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace Quorvane
{

/** The output display's points: a ring that the audio thread fills with plain stores and the
    message thread drains. JUCE's visualiser takes two locked operations per point, which is not
    for the audio thread's budget; its view (the editor's) drains this ring on its own timer. */
class ScopeRing
{
public:
    static constexpr uint32_t ringSize = 1024; // 0.3 s of points at 48 kHz: many frames' worth

    /** Adds n points; the audio thread's side (one writer). A reader that falls more than the
        ring behind loses the oldest points, never the writer's time. */
    void push(const float* values, int n) noexcept
    {
        const uint32_t start = written.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            ring[(start + (uint32_t) i) & ringMask].store(values[i], std::memory_order_relaxed);
        written.store(start + (uint32_t) n, std::memory_order_release);
    }

    /** Forgets the points pushed so far; the reader's next take starts a cleared display. Any
        thread: hosts prepare on the audio thread or on the message thread. */
    void clear() noexcept
    {
        clearFrom.store(written.load(std::memory_order_acquire), std::memory_order_relaxed);
        clearRequested.store(true, std::memory_order_release);
    }

    /** Copies up to capacity (even) of the points not yet taken into points, oldest first, and
        returns how many; sets cleared when a clear came since the last take. The message
        thread's side (one reader); call again while the count comes back full. */
    int take(float* points, int capacity, bool& cleared) noexcept
    {
        if (clearRequested.exchange(false, std::memory_order_acquire))
        {
            read = clearFrom.load(std::memory_order_relaxed);
            cleared = true;
        }
        const uint32_t end = written.load(std::memory_order_acquire);
        if (end - read > ringSize)
            read = end - ringSize; // even, like every push, so (min, max) pairs stay paired
        const auto n = (int) std::min<uint32_t>((uint32_t) capacity, end - read);
        for (int i = 0; i < n; ++i)
            points[i] = ring[(read + (uint32_t) i) & ringMask].load(std::memory_order_relaxed);
        read += (uint32_t) n;
        return n;
    }

private:
    static constexpr uint32_t ringMask = ringSize - 1;

    std::array<std::atomic<float>, ringSize> ring {};
    std::atomic<uint32_t> written { 0 };
    std::atomic<uint32_t> clearFrom { 0 };
    std::atomic<bool> clearRequested { false };
    uint32_t read = 0; // the reader's only
};

} // namespace Quorvane
