/*
 * Gives THRU its empty reset and process, and moves samples between the float host buffers and the
 * kernels' double buffers one piece at a time, as well as faulting those buffers in.
 */
#include "dsp/EffectProcessor.h"

#include "dsp/HotLoop.h"
#include "dsp/KernelRuntime.h"

namespace Quorvane
{

void EffectProcessor::reset(double, int) {}

// Leaves buffer untouched, which is all THRU does; controls and playHead are not read.
void EffectProcessor::process(juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&, juce::AudioPlayHead*) {}

namespace
{
    // Plain per-sample casts; an n of 0 writes nothing.
    void widen(const float* src, double* dst, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dst[i] = (double) src[i];
    }

    void narrow(const double* src, float* dst, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dst[i] = (float) src[i];
    }
} // namespace

// Needs two channels in audio and in controls, start + n within both, and n no more than
// capacity(); input channels 0 and 1 take L and R, channels 2 and 3 take X and Y.
QUORVANE_HOT_LOOP void GenBufferWrapper::prepareInputBuffer(const juce::AudioBuffer<float>& audio,
                                          const juce::AudioBuffer<float>& controls, int start, int n)
{
    widen(audio.getReadPointer(0, start), inputBuffer.getWritePointer(0), n);
    widen(audio.getReadPointer(1, start), inputBuffer.getWritePointer(1), n);
    widen(controls.getReadPointer(0, start), inputBuffer.getWritePointer(2), n);
    widen(controls.getReadPointer(1, start), inputBuffer.getWritePointer(3), n);
}

QUORVANE_HOT_LOOP void GenBufferWrapper::getDataFromOutputBuffer(juce::AudioBuffer<float>& audio, int start, int n) const
{
    narrow(outputBuffer.getReadPointer(0), audio.getWritePointer(0, start), n);
    narrow(outputBuffer.getReadPointer(1), audio.getWritePointer(1, start), n);
}

// Both buffer lengths count: a 4 x 512 input with a 2 x 544 output yields 512, the longest piece
// that fits in each.
int GenBufferWrapper::capacity() const noexcept
{
    if (inputBuffer.getNumChannels() < 4 || outputBuffer.getNumChannels() < 2)
        return 0;
    return juce::jmin(inputBuffer.getNumSamples(), outputBuffer.getNumSamples());
}

namespace
{
    template <class Sample>
    void makeChannelsResident(const juce::AudioBuffer<Sample>& buffer) noexcept
    {
        // Read pointers: a write pointer would mark the buffer as not clear, a write racing
        // the audio thread's.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            makeResident(const_cast<Sample*>(buffer.getReadPointer(c)), (size_t) buffer.getNumSamples() * sizeof(Sample));
    }
} // namespace

// Two overloads over one template, so float and double buffers share the same read-pointer loop.
void makeBufferResident(const juce::AudioBuffer<float>& buffer) noexcept { makeChannelsResident(buffer); }
void makeBufferResident(const juce::AudioBuffer<double>& buffer) noexcept { makeChannelsResident(buffer); }

void GenBufferWrapper::makeResident() const noexcept
{
    makeBufferResident(inputBuffer);
    makeBufferResident(outputBuffer);
}

} // namespace Quorvane
