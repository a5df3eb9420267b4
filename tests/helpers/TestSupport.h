#pragma once

// Shared helpers of the test suite: signal generators, a fake play head, WAV reading and
// small conveniences around the processor.

#include "dsp/EffectProcessor.h"
#include "helpers/TemporaryFolder.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>

namespace testing_support
{

//==============================================================================
// Signals (stereo, both channels equal unless noted).

juce::AudioBuffer<float> makeSilence(int numSamples, int numChannels = 2);
juce::AudioBuffer<float> makeSine(double frequency, double sampleRate, int numSamples, float amplitude = 0.5f,
                                  int numChannels = 2);
/** Independent white noise per channel in [-amplitude, amplitude], reproducible by seed. */
juce::AudioBuffer<float> makeNoise(int numSamples, float amplitude = 1.0f, juce::int64 seed = 1, int numChannels = 2);
/** Full-scale square wave of the given period in samples. */
juce::AudioBuffer<float> makeSquare(int periodSamples, int numSamples, float amplitude = 1.0f, int numChannels = 2);
juce::AudioBuffer<float> makeImpulse(int numSamples, int position = 0, float amplitude = 1.0f, int numChannels = 2);
juce::AudioBuffer<float> makeConstant(float value, int numSamples, int numChannels = 2);

float peak(const juce::AudioBuffer<float>& buffer, int startSample = 0, int numSamples = -1);
float rms(const juce::AudioBuffer<float>& buffer, int channel, int startSample = 0, int numSamples = -1);
bool allFinite(const juce::AudioBuffer<float>& buffer);
/** Amplitude of the sine component at frequency in a stretch of one channel (Goertzel). */
double toneAmplitude(const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                     double frequency, double sampleRate);
/** Sign changes per second of one channel within a stretch: twice the frequency of a tone. */
double zeroCrossingRate(const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                        double sampleRate);
bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

//==============================================================================
// Effect processors on their own.

/** The control buffer an effect block hands its effect: X in channel 0, Y in channel 1. */
juce::AudioBuffer<float> makeControls(float x, float y, int numSamples);

/** Runs an effect processor over the whole buffer in place, in blocks, with X and Y held. */
void processEffect(Quorvane::EffectProcessor& effect, juce::AudioBuffer<float>& buffer, float x, float y,
                   int blockSize = 512, juce::AudioPlayHead* playHead = nullptr);

//==============================================================================
/** A play head whose answers the test sets; time advances only when the test says so. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    bool hasTempo = true;
    double bpm = 120.0;
    juce::int64 timeInSamples = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override;
};

//==============================================================================
struct WavData
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool valid = false;
};

WavData readWav(const juce::File& file);
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

//==============================================================================
struct RenderToolResult
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

/** Runs the built quorvane-render with the given arguments and waits for it. */
RenderToolResult runRenderTool(const juce::StringArray& args);

//==============================================================================
/** Sets a parameter in its own units (e.g. fx_type_ctl_0 = 15) as a host would. */
void setParameter(Quorvane::PluginProcessor& processor, const juce::String& id, float value);

/** Renders the whole buffer through the processor in blocks of blockSize, in place.
    When playHead is given its time is set to the start of each block. */
void renderInBlocks(Quorvane::PluginProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                    FakePlayHead* playHead = nullptr);

/** A processor prepared for the given rate and block size, with its play head set. */
std::unique_ptr<Quorvane::PluginProcessor> makePreparedProcessor(double sampleRate, int blockSize,
                                                              juce::AudioPlayHead* playHead = nullptr);

//==============================================================================
/** Renders one block of silence with the given MIDI messages (all at sample 0, in order). */
void renderMidiBlock(Quorvane::PluginProcessor& processor, std::initializer_list<juce::MidiMessage> messages,
                     int numSamples = 64);

/** Runs the message loop (timers, async updates, change messages) until done() holds or the
    timeout passes; returns done(). */
bool runMessageLoopUntil(const std::function<bool()>& done, int timeoutMilliseconds = 2000);


/** Empties the per-user presets folder and its program-change folder on construction and on
    destruction, so that a test sees only the preset files it writes (processors load the
    default preset from there at construction). On construction it also records the factory
    bank as installed, so that new processors do not write it into the folder. */
class CleanPresetsFolder
{
public:
    CleanPresetsFolder();
    ~CleanPresetsFolder();
    CleanPresetsFolder(const CleanPresetsFolder&) = delete;
    CleanPresetsFolder& operator=(const CleanPresetsFolder&) = delete;

    juce::File folder() const;
    juce::File programFolder() const;

    /** Writes a file into the presets folder (or, with inProgramFolder, the program-change folder). */
    juce::File write(const juce::String& fileName, const juce::String& content, bool inProgramFolder = false) const;
    juce::File write(const juce::String& fileName, const juce::XmlElement& xml, bool inProgramFolder = false) const;

private:
    void clear() const;
};

} // namespace testing_support
