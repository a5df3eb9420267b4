#pragma once

// The skeleton every kernel-based effect shares: it owns the kernel State and the double
// buffers, reads the tempo for the tempo-synced kernels, keeps the sticky error code and
// copies the kernel's output back. A kernel only provides its State with reset() and
// process(in, out, n).

#include "dsp/BlockPieces.h"
#include "dsp/EffectProcessor.h"
#include "dsp/KernelRuntime.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvane
{

/** The host tempo as the tempo kernels see it: 120 without a play head or tempo,
    clamped to 20..999. */
double readKernelTempo(juce::AudioPlayHead* playHead);

template <class KernelStateType>
class KernelProcessor : public EffectProcessor
{
public:
    using State = KernelStateType;
    static constexpr int errorMissingBuffer = 101;

    KernelProcessor() : kernelState(std::make_unique<State>())
    {
        auto& s = *kernelState;
        s.sampleRate = 44100.0;
        resetKernel();
    }

    void reset(double sampleRate, int blockSize) override
    {
        kernelState->sampleRate = sampleRate;
        buffers.inputBuffer.setSize(4, blockSize + blockSlack, false, false, false);
        buffers.outputBuffer.setSize(2, blockSize + blockSlack, false, false, false);
        resetKernel();
    }

    void process(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& controls,
                 juce::AudioPlayHead* playHead) override
    {
        auto& s = *kernelState;
        if constexpr (State::usesTempo)
            s.tempo = readKernelTempo(playHead);

        const int n = buffer.getNumSamples();
        if (s.errorCode != 0)
            return;

        const int capacity = buffers.capacity();
        if (capacity == 0)
        {
            // Without storage the audio stays as it came in until the next reset.
            s.errorCode = errorMissingBuffer;
            return;
        }

        // A snap takes the first sample on its own, so that the rest glides as usual.
        const int snapped = s.snapping && n > 0 ? 1 : 0;
        if (snapped != 0)
        {
            processSpan(buffer, controls, 0, 1);
            s.snapping = false;
        }
        processSpan(buffer, controls, snapped, n - snapped);
    }

    void snapControls() noexcept override { kernelState->snapping = true; }

    void makeResident() noexcept override
    {
        buffers.makeResident();
        for (Delay* line : kernelState->lines())
            line->makeResident();
    }

    State& getState() noexcept { return *kernelState; }
    const State& getState() const noexcept { return *kernelState; }

protected:
    /** Samples [first, first + count) of the buffer through the kernel. */
    void processSpan(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& controls, int first, int count)
    {
        auto& s = *kernelState;
        const int capacity = buffers.capacity();
        // Blocks longer than the buffers run in pieces; the result is the same.
        forEachPiece(count, capacity, [&](int offset, int len) {
            const int start = first + offset;
            buffers.prepareInputBuffer(buffer, controls, start, len);

            if (hasAllMemory(s))
            {
                const double* in[4] = { buffers.inputBuffer.getReadPointer(0), buffers.inputBuffer.getReadPointer(1),
                                        buffers.inputBuffer.getReadPointer(2), buffers.inputBuffer.getReadPointer(3) };
                double* out[2] = { buffers.outputBuffer.getWritePointer(0), buffers.outputBuffer.getWritePointer(1) };
                s.process(in, out, len);
            }
            else
            {
                buffers.outputBuffer.clear(0, len); // a line without memory is never touched: silence
            }

            buffers.getDataFromOutputBuffer(buffer, start, len);
        });
    }

    void resetKernel()
    {
        auto& s = *kernelState;
        s.errorCode = 0;
        s.snapping = false;
        if constexpr (State::usesTempo)
            s.tempo = 120.0;
        s.reset();
    }

    std::unique_ptr<State> kernelState;
    GenBufferWrapper buffers;
};

} // namespace Quorvane
