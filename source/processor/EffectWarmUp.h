#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Quorvane
{

class EffectBlock;

/** Keeps the memory of every block's selected effect resident, so that the audio thread takes
    no page fault in it; the effects that are not selected keep theirs non-resident.

    prepare() makes the selected effects resident before it returns. When a block's type changes
    later, a background thread does it for the new effect. The audio thread neither waits for it
    nor is ever held up by it: it runs the new effect from its very next block, as always, so the
    output does not depend on the thread's timing. Until the warm-up of that effect finishes
    (milliseconds) its first writes may still fault; from then on none do. */
class EffectWarmUp : private juce::Thread
{
public:
    EffectWarmUp(std::vector<EffectBlock>& blocks, const std::vector<std::atomic<float>*>& typeParameters);
    ~EffectWarmUp() override;

    /** Runs resetEffects (which prepares the blocks' effects) while no warm-up runs, then makes
        the selected effects resident and starts the background thread if it is not running. */
    template <class ResetEffects>
    void prepare(ResetEffects&& resetEffects)
    {
        {
            const std::lock_guard<std::mutex> paused(mutex);
            resetEffects(); // drops the pages of the lines that were written
            for (auto& type : residentType)
                type.store(-1);
            warmSelected();
        }
        if (! isThreadRunning())
            startThread(juce::Thread::Priority::low);
    }

    /** Makes the selected effects resident before it returns, on the calling thread, which
        may wait (never the audio thread). */
    void warmNow()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        warmSelected();
    }

    /** Asks the thread to look at the types now instead of at its next poll. It takes a lock:
        never from the audio thread, whose changes the poll finds. */
    void wake() { notify(); }

    /** True when the selected effect of every block is resident. */
    bool isSettled() const noexcept;

private:
    void run() override;

    /** Makes each block's selected effect resident unless it already is; holds mutex. */
    void warmSelected();

    int selectedType(size_t block) const noexcept;

    std::vector<EffectBlock>& blocks;
    const std::vector<std::atomic<float>*>& typeParameters;
    std::mutex mutex; // between prepare() and the thread: an effect's reset moves its buffers
    static constexpr size_t maxBlocks = 16;
    std::array<std::atomic<int>, maxBlocks> residentType; // per block; -1: none yet
};

} // namespace Quorvane
