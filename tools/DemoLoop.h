#pragma once

// The demo loop and how it is played through the processor, shared by the demo input generator
// and the tests.

#include "TransportPlayHead.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace Quorvane::demo
{

constexpr double loopSampleRate = 44100.0;
constexpr double loopBpm = 120.0;

/** Four bars of a synthesised beat with chord stabs at 120 BPM, 44.1 kHz, stereo. */
inline juce::AudioBuffer<float> makeLoop()
{
    constexpr double sampleRate = loopSampleRate;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const int beat = (int) (sampleRate * 60.0 / loopBpm);
    const int length = beat * 16;
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    juce::Random random(7);

    for (int i = 0; i < length; ++i)
    {
        const int inBeat = i % beat;
        const int beatIndex = i / beat;
        const double t = (double) inBeat / sampleRate;

        // Kick on every beat: a falling sine with a fast decay.
        const double kick = std::sin(twoPi * (45.0 * t + 90.0 * (1.0 - std::exp(-t * 30.0)) / 30.0)) * std::exp(-t * 9.0);
        // Hats on the off-beats, snare-ish noise on 2 and 4.
        const int inHalf = i % (beat / 2);
        const double hat = (i / (beat / 2)) % 2 == 1 ? (random.nextFloat() * 2.0 - 1.0) * std::exp(-inHalf / sampleRate * 60.0) : 0.0;
        const double snare = beatIndex % 2 == 1 ? (random.nextFloat() * 2.0 - 1.0) * std::exp(-t * 18.0) : 0.0;
        // A minor chord stab every bar.
        const int inBar = i % (beat * 4);
        const double tb = (double) inBar / sampleRate;
        double chord = 0.0;
        for (double f : { 220.0, 261.63, 329.63 })
            chord += std::sin(twoPi * f * tb) + 0.3 * std::sin(twoPi * 2.0 * f * tb);
        chord *= 0.12 * std::exp(-tb * 2.5);

        const double mono = 0.55 * kick + 0.12 * hat + 0.2 * snare;
        audio.setSample(0, i, (float) (mono + chord * 1.1));
        audio.setSample(1, i, (float) (mono + chord * 0.9));
    }
    return audio;
}

/** Prepares the processor and renders the stereo buffer through it in place, in blocks, with a
    playing transport at the given tempo, as a host would from the start of a song. A state
    restored before this plays at its own values from the first sample. */
inline void render(Quorvane::PluginProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRate,
                   double bpm = loopBpm, int blockSize = 512)
{
    Quorvane::TransportPlayHead head;
    head.bpm = bpm;
    head.sampleRate = sampleRate;
    processor.setPlayHead(&head);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        head.time = start;
        midi.clear();
        processor.processBlock(block, midi);
    }
    processor.setPlayHead(nullptr);
}

} // namespace Quorvane::demo
