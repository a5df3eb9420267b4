/*
 * Makes the selected effect of each block resident. It works once under the lock in prepare and
 * warmNow, and otherwise on a low-priority thread that checks the type parameters every 10 ms or
 * when woken. residentType records what was warmed, and isSettled compares it with the current
 * selection.
 */
#include "processor/EffectWarmUp.h"

#include "processor/EffectBlock.h"

#include <algorithm>

namespace Quorvane
{

namespace
{
    // The poll finds type changes made on the audio thread (automation, MIDI); changes from
    // elsewhere wake the thread at once.
    constexpr int pollMilliseconds = 10;
} // namespace

EffectWarmUp::EffectWarmUp(std::vector<EffectBlock>& b, const std::vector<std::atomic<float>*>& types)
    : juce::Thread("Quorvane warm-up"), blocks(b), typeParameters(types)
{
    // -1 matches no type index, so each block is warmed the first time.
    for (auto& type : residentType)
        type.store(-1);
}

EffectWarmUp::~EffectWarmUp()
{
    // A negative timeout waits until run returns, before the blocks it reads go away.
    stopThread(-1);
}

int EffectWarmUp::selectedType(size_t block) const noexcept
{
    return EffectBlock::typeIndex(typeParameters[block]->load(std::memory_order_relaxed));
}

void EffectWarmUp::warmSelected()
{
    jassert(blocks.size() <= maxBlocks);
    for (size_t b = 0; b < std::min(blocks.size(), maxBlocks); ++b)
    {
        const int type = selectedType(b);
        if (type == residentType[b].load(std::memory_order_relaxed))
            continue;
        blocks[b].effects[(size_t) type]->makeResident();
        // This release store pairs with the acquire in isSettled, so a reader that sees the type
        // also sees the finished warm-up.
        residentType[b].store(type, std::memory_order_release);
    }
}

bool EffectWarmUp::isSettled() const noexcept
{
    for (size_t b = 0; b < std::min(blocks.size(), maxBlocks); ++b)
        if (residentType[b].load(std::memory_order_acquire) != selectedType(b))
            return false;
    return true;
}

void EffectWarmUp::run()
{
    while (! threadShouldExit())
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            warmSelected();
        }
        // Returns early when wake notifies the thread.
        wait(pollMilliseconds);
    }
}

} // namespace Quorvane
