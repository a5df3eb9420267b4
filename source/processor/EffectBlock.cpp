/*
 * Runs one slot of the chain: the constructor builds one processor per effect type and the X and Y
 * sequencers, and prepare sizes the per-sample control buffer. render cuts host blocks longer than
 * that buffer into pieces. Each piece first fills control channel 0 (X) and channel 1 (Y), from a
 * running sequencer or from the pad value, and then hands the buffer and those controls to the
 * selected effect. EffectChain::prepare runs every block's prepare inside the warm-up's lock.
 */
#include "processor/EffectBlock.h"

#include "dsp/BlockPieces.h"
#include "dsp/EffectTypes.h"
#include "dsp/KernelRuntime.h"

namespace Quorvane
{

EffectBlock::EffectBlock(std::atomic<float>* x, std::atomic<float>* y, std::atomic<float>* bypass,
                         const SequenceParamPointers& xSequence, const SequenceParamPointers& ySequence)
    : xValue(x), yValue(y), bypassValue(bypass), xSequenceParams(xSequence), ySequenceParams(ySequence)
{
    // Reserving up front means the push_backs never reallocate the vector of owners.
    effects.reserve(numEffectTypes);
    for (int i = 0; i < numEffectTypes; ++i)
        effects.push_back(createEffectProcessor(i));

    controlBuffer.setSize(2, 512);
    controlBuffer.clear();

    // Index 0 drives control channel 0 (X) and index 1 drives channel 1 (Y); fillControls picks by
    // axis.
    sequencers.emplace_back();
    sequencers.emplace_back();
}

void EffectBlock::prepare(double sampleRate, int samplesPerBlock)
{
    for (auto& effect : effects)
        effect->reset(sampleRate, samplesPerBlock);
    for (auto& sequencer : sequencers)
        sequencer.sampleRate = sampleRate;
    controlBuffer.setSize(2, samplesPerBlock + blockSlack, false, false, false);
    controlBuffer.clear();
    makeBufferResident(controlBuffer);
    // The buffer was just cleared, so the pad cache is dropped and the next fillControls writes
    // the pad value again.
    constantLength[0] = constantLength[1] = 0;
}

void EffectBlock::fillControls(int axis, int numSamples, juce::AudioPlayHead* playHead)
{
    const auto& params = axis == 0 ? xSequenceParams : ySequenceParams;
    auto& sequencer = sequencers[(size_t) axis];
    auto* destination = controlBuffer.getWritePointer(axis);

    sequencer.divisions = juce::jlimit(1, 16, juce::roundToInt(params.divisions->load(std::memory_order_relaxed)));
    sequencer.numSteps = juce::jlimit(2, 16, juce::roundToInt(params.steps->load(std::memory_order_relaxed)));
    sequencer.direction = juce::roundToInt(params.direction->load(std::memory_order_relaxed));

    if (params.active->load(std::memory_order_relaxed) > 0.5f)
    {
        sequencer.perform(destination, numSamples, playHead);
        // The sequencer overwrote the channel, so it no longer holds a constant pad value.
        constantLength[axis] = 0;
        return;
    }

    const float value = (axis == 0 ? xValue : yValue)->load(std::memory_order_relaxed);
    // The whole channel is written, not just numSamples, so later blocks skip the write while the
    // value stays the same. For example, with capacity 520, a pad value of 0.3 is written once,
    // and following 512-sample blocks at 0.3 write nothing.
    if (value != constantValue[axis] || constantLength[axis] < numSamples)
    {
        constantValue[axis] = value;
        constantLength[axis] = controlBuffer.getNumSamples();
        juce::FloatVectorOperations::fill(destination, value, constantLength[axis]);
    }
}

void EffectBlock::render(juce::AudioBuffer<float>& buffer, float typeValue, juce::AudioPlayHead* playHead)
{
    // A THRU slot leaves the audio as it is and nobody reads its controls; only running
    // sequencers still advance, for the editor's step display.
    if (isIdle(typeValue))
        return;

    // The control buffer holds the prepared block size: longer blocks run in pieces.
    const int n = buffer.getNumSamples();
    const int capacity = controlBuffer.getNumSamples();
    // A block that fits is rendered whole. A capacity of zero renders only an empty block, because
    // there is no room for controls.
    if (n <= capacity || capacity == 0)
    {
        if (capacity > 0 || n == 0)
            renderPiece(buffer, typeValue, playHead);
        return;
    }

    // Each piece starts at sample start of the host block, and the offset play head shifts the
    // host time by that amount.
    offsetPlayHead.host = playHead;
    forEachPiece(buffer, capacity, [&](juce::AudioBuffer<float>& piece, int start) {
        offsetPlayHead.offset = start;
        // Without a host play head, the effects get none either.
        renderPiece(piece, typeValue, playHead != nullptr ? &offsetPlayHead : nullptr);
    });
}

void EffectBlock::renderPiece(juce::AudioBuffer<float>& buffer, float typeValue, juce::AudioPlayHead* playHead)
{
    const int n = buffer.getNumSamples();
    fillControls(0, n, playHead);
    fillControls(1, n, playHead);
    // typeIndex clamps the value, so any float selects an existing effect.
    effects[(size_t) typeIndex(typeValue)]->process(buffer, controlBuffer, playHead);
}

void EffectChain::prepare(double sampleRate, int samplesPerBlock)
{
    // Resetting inside warmUp.prepare holds its mutex, so the background warm-up never touches
    // buffers that a reset is moving.
    warmUp.prepare([&] {
        for (auto& block : blocks)
            block.prepare(sampleRate, samplesPerBlock);
    });
    makeProgramResident();
}

} // namespace Quorvane
