#pragma once

// The test materials the factory bank is voiced and checked on: three of different kinds (drums,
// broadband noise, a tonal phrase), each two bars at 120 BPM followed by two seconds of silence
// for the tail, and the signals the descriptions' claims are measured with.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace Quorvane::bank
{

constexpr double rate = 44100.0;
constexpr double bpm = 120.0;
constexpr double beatSeconds = 60.0 / bpm;
constexpr double playedSeconds = 8.0 * beatSeconds; // two bars
constexpr double tailSeconds = 2.0;

inline int samplesOf(double seconds)
{
    return (int) std::lround(seconds * rate);
}

struct Material
{
    const char* name;
    juce::AudioBuffer<float> audio;
};

/** White noise through Paul Kellet's pink filter, scaled to the RMS given (dBFS, per channel);
    the channels are independent unless mono. */
inline juce::AudioBuffer<float> pinkNoise(int length, double rmsDecibels, bool mono, int seed)
{
    juce::AudioBuffer<float> audio(2, length);
    juce::Random random(seed);
    for (int c = 0; c < 2; ++c)
    {
        if (mono && c == 1)
        {
            audio.copyFrom(1, 0, audio, 0, 0, length);
            break;
        }
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
        for (int i = 0; i < length; ++i)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            b6 = white * 0.115926;
            audio.setSample(c, i, (float) pink);
            sum += pink * pink;
        }
        audio.applyGain(c, 0, length, (float) (std::pow(10.0, rmsDecibels / 20.0) / std::sqrt(sum / length)));
    }
    return audio;
}

/** Kick, snare, closed hats in eighths and a ghost note: a dry drum pattern peaking near -6 dBFS,
    with the headroom of a track rather than of a master. */
inline juce::AudioBuffer<float> drums()
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    const int played = samplesOf(playedSeconds), sixteenth = samplesOf(beatSeconds / 4.0);
    juce::AudioBuffer<float> audio(2, played + samplesOf(tailSeconds));
    audio.clear();
    juce::Random random(11);
    double lastHat = 0.0;
    const auto hit = [&](int start, double seconds, double pan, auto&& voice) {
        for (int i = 0; i < samplesOf(seconds) && start + i < played; ++i)
        {
            const double v = voice((double) i / rate);
            audio.addSample(0, start + i, (float) (0.5 * v * (1.0 - pan)));
            audio.addSample(1, start + i, (float) (0.5 * v * (1.0 + pan)));
        }
    };
    for (int step = 0; step < 32; ++step)
    {
        const int at = step * sixteenth;
        if (step % 8 == 0 || step == 10 || step == 27)
            hit(at, 0.45, 0.0, [&](double t) {
                return 0.62 * std::sin(twoPi * (48.0 * t + 110.0 * (1.0 - std::exp(-t * 35.0)) / 35.0)) * std::exp(-t * 8.0);
            });
        if (step % 8 == 4)
            hit(at, 0.3, 0.05, [&](double t) {
                return 0.34 * (random.nextDouble() * 2.0 - 1.0) * std::exp(-t * 16.0)
                       + 0.2 * std::sin(twoPi * 185.0 * t) * std::exp(-t * 30.0);
            });
        if (step % 2 == 0)
            hit(at, 0.06, -0.3, [&](double t) {
                const double accent = step % 4 == 2 ? 0.16 : 0.09;
                // Noise through a first difference: a thin, bright hat.
                const double n = random.nextDouble() * 2.0 - 1.0, v = n - lastHat;
                lastHat = n;
                return accent * v * std::exp(-t * 70.0);
            });
        if (step == 14 || step == 30)
            hit(at, 0.12, 0.05, [&](double t) { return 0.08 * (random.nextDouble() * 2.0 - 1.0) * std::exp(-t * 30.0); });
    }
    return audio;
}

/** A plucked, band-limited sawtooth line in A minor, eighths and quarters, peaking near -6 dBFS. */
inline juce::AudioBuffer<float> sawPhrase()
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    const int played = samplesOf(playedSeconds);
    juce::AudioBuffer<float> audio(2, played + samplesOf(tailSeconds));
    audio.clear();
    struct Note { double beat, beats; int midi; };
    const Note notes[] = { { 0, 0.5, 45 }, { 0.5, 0.5, 57 }, { 1, 1, 52 }, { 2, 0.5, 55 }, { 2.5, 0.5, 57 }, { 3, 1, 60 },
                           { 4, 0.5, 48 }, { 4.5, 0.5, 60 }, { 5, 1, 55 }, { 6, 0.5, 53 }, { 6.5, 0.5, 52 }, { 7, 1, 50 } };
    for (const auto& note : notes)
    {
        const double f = 440.0 * std::pow(2.0, (note.midi - 69) / 12.0);
        const int start = samplesOf(note.beat * beatSeconds), length = samplesOf(note.beats * beatSeconds);
        const int partials = (int) (12000.0 / f);
        for (int i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const double release = juce::jmin(1.0, (double) (length - i) / samplesOf(0.01));
            const double envelope = juce::jmin(1.0, t / 0.002) * std::exp(-t * 3.0) * release;
            // The pluck's brightness falls with time: higher partials decay faster.
            double v = 0.0;
            for (int k = 1; k <= partials; ++k)
                v += std::sin(twoPi * f * k * t) / k * std::exp(-t * 2.0 * k);
            const auto s = (float) (0.3 * envelope * v);
            audio.addSample(0, start + i, s);
            audio.addSample(1, start + i, s);
        }
    }
    return audio;
}

inline juce::AudioBuffer<float> withTail(juce::AudioBuffer<float> played)
{
    juce::AudioBuffer<float> audio(2, played.getNumSamples() + samplesOf(tailSeconds));
    audio.clear();
    for (int c = 0; c < 2; ++c)
        audio.copyFrom(c, 0, played, c, 0, played.getNumSamples());
    return audio;
}

/** The three materials, built once. */
inline const std::vector<Material>& materials()
{
    static const std::vector<Material> all = [] {
        std::vector<Material> m;
        m.push_back({ "drums", drums() });
        m.push_back({ "pink noise", withTail(pinkNoise(samplesOf(playedSeconds), -18.0, false, 3)) });
        m.push_back({ "saw phrase", sawPhrase() });
        return m;
    }();
    return all;
}

} // namespace Quorvane::bank
