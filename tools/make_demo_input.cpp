// Writes the demo input: four bars of a synthesised beat with chord stabs, so that the demo
// needs no audio files from anywhere.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvane-demo-input OUTPUT.wav\n";
        return 2;
    }

    constexpr double sampleRate = 44100.0;
    constexpr double bpm = 120.0;
    constexpr double twoPi = 6.283185307179586;
    const int beat = (int) (sampleRate * 60.0 / bpm);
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

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer(audio, 0, length))
    {
        std::cerr << "quorvane-demo-input: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
