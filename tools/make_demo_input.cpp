// Writes the demo input: four bars of a synthesised beat with chord stabs, so that the demo
// needs no audio files from anywhere.

#include "DemoLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvane-demo-input OUTPUT.wav\n";
        return 2;
    }

    const auto audio = Quorvane::demo::makeLoop();
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), Quorvane::demo::loopSampleRate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
    {
        std::cerr << "quorvane-demo-input: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
