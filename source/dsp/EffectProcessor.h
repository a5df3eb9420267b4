#pragma once

#include <juce_audio_basics/juce_audio_basics.h>


namespace Quorvane
{

/** Base of every effect of the chain. The base itself is the pass-through "THRU":
    it processes nothing, so the audio leaves the block as it came in. */
class EffectProcessor
{
public:
    virtual ~EffectProcessor() = default;

    /** Called from prepareToPlay with the host's rate and maximum block size. The only
        time an effect's state returns to its initial values. */
    virtual void reset(double sampleRate, int blockSize);

    /** Processes buffer in place. controls holds X in channel 0 and Y in channel 1, one
        value per sample; playHead may be null. */
    virtual void process(juce::AudioBuffer<float>& buffer,
                         const juce::AudioBuffer<float>& controls,
                         juce::AudioPlayHead* playHead);

    /** The next process() call's first sample sets every control glide to its target instead
        of gliding there from where it is (a state restored before the audio starts). */
    virtual void snapControls() noexcept {}

    /** Faults in the memory process() touches (delay lines, tables, work buffers) so that the
        audio thread takes no page fault there. Changes no contents: it may run on any thread
        while process() runs on another, but not while reset() does. */
    virtual void makeResident() noexcept {}
};

/** Faults in every channel of an audio buffer (see EffectProcessor::makeResident). */
void makeBufferResident(const juce::AudioBuffer<float>& buffer) noexcept;
void makeBufferResident(const juce::AudioBuffer<double>& buffer) noexcept;

/** The kernels' double-precision input (L, R, X, Y) and output (L, R) buffers. */
class GenBufferWrapper
{
public:
    juce::AudioBuffer<double> inputBuffer { 4, 0 };
    juce::AudioBuffer<double> outputBuffer { 2, 0 };

    void prepareInputBuffer(const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& controls)
    {
        prepareInputBuffer(audio, controls, 0, audio.getNumSamples());
    }

    void getDataFromOutputBuffer(juce::AudioBuffer<float>& audio) const
    {
        getDataFromOutputBuffer(audio, 0, audio.getNumSamples());
    }

    /** Converts samples [start, start + n) of the audio and controls into the first n samples
        of the input buffer. */
    void prepareInputBuffer(const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& controls,
                            int start, int n);

    /** Writes the first n output samples back to samples [start, start + n) of audio. */
    void getDataFromOutputBuffer(juce::AudioBuffer<float>& audio, int start, int n) const;

    /** Samples every channel can hold; 0 when some channel has no storage. */
    int capacity() const noexcept;

    /** Faults in the buffers' memory (see EffectProcessor::makeResident). */
    void makeResident() const noexcept;
};

} // namespace Quorvane
