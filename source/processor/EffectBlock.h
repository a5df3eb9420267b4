#pragma once

#include "dsp/EffectProcessor.h"
#include "dsp/EffectTypes.h"
#include "processor/EffectWarmUp.h"
#include "processor/OffsetPlayHead.h"
#include "processor/Sequencer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Quorvane
{

/** One slot of the chain: an instance of every effect type (built up front, so switching
    types never allocates), the X and Y sequencers and the per-sample control buffer. */
class EffectBlock
{
public:
    struct SequenceParamPointers
    {
        std::atomic<float>* active = nullptr;
        std::atomic<float>* divisions = nullptr;
        std::atomic<float>* steps = nullptr;
        std::atomic<float>* direction = nullptr;
    };

    EffectBlock(std::atomic<float>* x, std::atomic<float>* y, std::atomic<float>* bypass,
                const SequenceParamPointers& xSequence, const SequenceParamPointers& ySequence);

    EffectBlock(EffectBlock&&) noexcept = default;
    EffectBlock& operator=(EffectBlock&&) noexcept = default;

    /** Resets every effect, gives the sequencers the rate and sizes the control buffer. */
    void prepare(double sampleRate, int samplesPerBlock);

    /** Runs the block over buffer in place: controls from the sequencers or the pad values,
        then the effect of the given type. A bypassed block does nothing at all. */
    void render(juce::AudioBuffer<float>& buffer, float typeValue, juce::AudioPlayHead* playHead);

    /** True when render would leave the audio as it is and have nothing to advance: bypassed,
        or THRU with neither sequencer running. Inline, so the chain skips idle slots cheaply. */
    bool isIdle(float typeValue) const noexcept
    {
        return bypassValue->load(std::memory_order_relaxed) > 0.5f
               || (typeIndex(typeValue) == thru && xSequenceParams.active->load(std::memory_order_relaxed) <= 0.5f
                   && ySequenceParams.active->load(std::memory_order_relaxed) <= 0.5f);
    }

    static int typeIndex(float typeValue) noexcept
    {
        if (! (typeValue > 0.0f))
            return 0;
        if (typeValue >= (float) (numEffectTypes - 1))
            return numEffectTypes - 1;
        return juce::roundToInt(typeValue);
    }

    std::atomic<float>* xValue;
    std::atomic<float>* yValue;
    std::atomic<float>* bypassValue;
    SequenceParamPointers xSequenceParams;
    SequenceParamPointers ySequenceParams;
    juce::AudioBuffer<float> controlBuffer;
    std::vector<std::unique_ptr<EffectProcessor>> effects;
    std::vector<Sequencer> sequencers;

private:
    void renderPiece(juce::AudioBuffer<float>& buffer, float typeValue, juce::AudioPlayHead* playHead);
    void fillControls(int axis, int numSamples, juce::AudioPlayHead* playHead);

    // A pad value already written over the whole control channel is not written again.
    float constantValue[2] {};
    int constantLength[2] {};
    OffsetPlayHead offsetPlayHead;
};

/** The six blocks, their type parameters and what keeps their selected effects resident. */
class EffectChain
{
public:
    /** Prepares every block (see EffectBlock::prepare); the selected effects are resident when
        it returns. Never on the audio thread. */
    void prepare(double sampleRate, int samplesPerBlock);

    std::vector<EffectBlock> blocks;
    std::vector<std::atomic<float>*> typeParameters;
    EffectWarmUp warmUp { blocks, typeParameters }; // last: stops before the blocks go
};

} // namespace Quorvane
