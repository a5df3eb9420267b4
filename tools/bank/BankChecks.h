#pragma once

// The rules of the factory bank and what measures them, shared by the generator (which refuses
// to write a bank that breaks one) and the test that checks the shipped bank.

#include "TransportPlayHead.h"
#include "bank/Loudness.h"
#include "bank/Materials.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Quorvane::bank
{

// ------------------------------------------------------------------------------------------ rules
constexpr double loudnessToleranceLU = 3.0;     // integrated, tail included, against the dry input
constexpr double peakLimitDecibels = -0.1;      // from the first sample of a render
constexpr double noiseFloorDecibels = -90.0;    // RMS of the noise floor fed in
constexpr double noiseFloorLimitDecibels = -60.0;
constexpr const char* noiseFloorExemptCategory = "Extreme";
constexpr double minimumDistanceDecibels = 2.0; // band distance to the dry and between presets
constexpr int minimumPresets = 64, minimumCategories = 8, minimumFlagships = 8;
constexpr int flagshipSlots = 4;                // active slots that make a chain a flagship

// --------------------------------------------------------------- claims a description makes
/** What a description says in numbers, measured on every check. */
struct Claim
{
    enum Kind
    {
        rt60,  // reverberation time of a burst, seconds, in [low, high]
        width, // side against mid of a mono noise input, dB, at least low
        band,  // level change between frequencies a and b (Hz) relative to 1-2 kHz, dB, in [low, high]
        steps, // change between consecutive steps of 1/a of a bar on noise, beyond the dry's, dB, at least low
        tail   // seconds after the drums end until the output stays below -60 dBFS, in [low, high]
    };
    Kind kind;
    double low, high = std::numeric_limits<double>::infinity();
    double a = 0.0, b = 0.0;
};

inline Claim reverbTime(double low, double high) { return { Claim::rt60, low, high }; }
inline Claim wide(double sideDecibels = -12.0) { return { Claim::width, sideDecibels }; }
inline Claim bandChange(double fromHz, double toHz, double low, double high) { return { Claim::band, low, high, fromHz, toHz }; }
inline Claim rhythm(int divisions, double decibels = 2.0) { return { Claim::steps, decibels, std::numeric_limits<double>::infinity(), (double) divisions }; }
inline Claim tailLength(double low, double high) { return { Claim::tail, low, high }; }

inline juce::String describe(const Claim& claim)
{
    const auto range = [&](int decimals) {
        return juce::String(claim.low, decimals) + ".."
               + (std::isinf(claim.high) ? juce::String("inf") : juce::String(claim.high, decimals));
    };
    switch (claim.kind)
    {
        case Claim::rt60: return "RT60 " + range(1) + " s";
        case Claim::width: return "side/mid >= " + juce::String(claim.low, 0) + " dB";
        case Claim::band:
            return juce::String(claim.a, 0) + "-" + juce::String(claim.b, 0) + " Hz " + range(0) + " dB";
        case Claim::steps: return "1/" + juce::String((int) claim.a) + " steps >= " + juce::String(claim.low, 1) + " dB";
        case Claim::tail: return "tail " + range(1) + " s";
    }
    return {};
}

// ---------------------------------------------------------------------------------- rendering
/** Renders state documents as a host would from the start of a song: prepared, the state
    restored before the first block, a playing transport at 120 BPM. One processor serves every
    render (a restore is complete and the prepare resets every effect). */
class Renderer
{
public:
    Renderer() : processor(std::make_unique<PluginProcessor>()) {}

    juce::AudioBuffer<float> render(const juce::XmlElement& document, const juce::AudioBuffer<float>& input,
                                    int blockSize = 512)
    {
        auto audio = input;
        TransportPlayHead head;
        head.bpm = bpm;
        head.sampleRate = rate;
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        auto copy = document;
        processor->restoreState(&copy, false, false);
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin(blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, n);
            head.time = start;
            processor->processBlock(block, midi);
        }
        processor->setPlayHead(nullptr);
        return audio;
    }

private:
    std::unique_ptr<PluginProcessor> processor;
};

/** Sets a parameter's value in a state document. */
inline void setDocumentParameter(juce::XmlElement& document, const juce::String& id, double value)
{
    if (auto* params = document.getChildByName(PluginProcessor::pluginStateTag))
        if (auto* param = params->getChildByAttribute("id", id))
            param->setAttribute("value", value);
}

inline double documentParameter(const juce::XmlElement& document, const juce::String& id)
{
    if (auto* params = document.getChildByName(PluginProcessor::pluginStateTag))
        if (auto* param = params->getChildByAttribute("id", id))
            return param->getDoubleAttribute("value");
    return 0.0;
}

// ---------------------------------------------------------------------------------- measures
inline double decibels(double power) { return 10.0 * std::log10(juce::jmax(1.0e-30, power)); }

inline double peakDecibels(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = juce::jmax(peak, audio.getMagnitude(c, 0, audio.getNumSamples()));
    return 20.0 * std::log10(juce::jmax(1.0e-15f, peak));
}

/** Mean square over both channels of samples [start, start + n). */
inline double meanSquare(const juce::AudioBuffer<float>& audio, int start, int n)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + n; ++i)
            sum += (double) audio.getSample(c, i) * audio.getSample(c, i);
    return sum / (2.0 * juce::jmax(1, n));
}

/** The loudest 100 ms of [start, end), dBFS RMS. */
inline double loudestWindow(const juce::AudioBuffer<float>& audio, int start, int end)
{
    const int window = samplesOf(0.1);
    double loudest = 0.0;
    for (int i = start; i + window <= end; i += window / 2)
        loudest = juce::jmax(loudest, meanSquare(audio, i, window));
    return decibels(loudest);
}

/** Band energies of a frame from start, of one channel or (channel -1) of the mid (L + R) / 2:
    Hann window, FFT, summed between consecutive edges (Hz). */
inline std::vector<double> bandEnergies(const juce::AudioBuffer<float>& audio, int start, int order,
                                        const std::vector<double>& edges, int channel = -1)
{
    const int size = 1 << order;
    std::vector<double> re((size_t) size, 0.0), im((size_t) size, 0.0);
    for (int i = 0; i < size && start + i < audio.getNumSamples(); ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / size);
        re[(size_t) i] = window * (channel < 0 ? 0.5 * (audio.getSample(0, start + i) + audio.getSample(1, start + i))
                                               : (double) audio.getSample(channel, start + i));
    }
    // Radix-2 FFT in place.
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(re[(size_t) i], re[(size_t) j]);
    }
    for (int length = 2; length <= size; length <<= 1)
    {
        const double angle = -juce::MathConstants<double>::twoPi / length;
        const double stepR = std::cos(angle), stepI = std::sin(angle);
        for (int i = 0; i < size; i += length)
        {
            double wr = 1.0, wi = 0.0;
            for (int k = 0; k < length / 2; ++k)
            {
                auto& ar = re[(size_t) (i + k)];
                auto& ai = im[(size_t) (i + k)];
                auto& br = re[(size_t) (i + k + length / 2)];
                auto& bi = im[(size_t) (i + k + length / 2)];
                const double tr = br * wr - bi * wi, ti = br * wi + bi * wr;
                br = ar - tr, bi = ai - ti, ar += tr, ai += ti;
                const double next = wr * stepR - wi * stepI;
                wi = wr * stepI + wi * stepR, wr = next;
            }
        }
    }
    std::vector<double> data((size_t) size / 2 + 1);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    // Scaled so that a full-scale sine reads about 0 dB.
    const double scale = 1.0 / ((double) size * size / 16.0);
    std::vector<double> bands;
    for (size_t b = 0; b + 1 < edges.size(); ++b)
    {
        double energy = 0.0;
        const int last = juce::jmin((int) data.size(), (int) std::ceil(edges[b + 1] * size / rate));
        for (int k = (int) std::ceil(edges[b] * size / rate); k < last; ++k)
            energy += data[(size_t) k] * data[(size_t) k];
        bands.push_back(energy * scale);
    }
    return bands;
}

inline const std::vector<double>& thirdOctaveEdges()
{
    static const std::vector<double> edges = [] {
        std::vector<double> e;
        for (double f = 50.0; f < 16500.0; f *= std::pow(2.0, 1.0 / 3.0))
            e.push_back(f);
        return e;
    }();
    return edges;
}

/** Band levels over time, relative to the render's loudness (so that distance is not level):
    third-octave bands from 50 Hz to 16 kHz of each channel (so that movement between the
    channels counts), one frame per sixteenth note, floored at -100 dB. */
inline void appendSpectrogram(std::vector<float>& features, const juce::AudioBuffer<float>& audio, double loudness)
{
    const int hop = samplesOf(beatSeconds / 4.0);
    const double reference = std::isfinite(loudness) ? loudness : -100.0;
    for (int start = 0; start + 2048 <= audio.getNumSamples(); start += hop)
        for (int channel = 0; channel < 2; ++channel)
            for (const double energy : bandEnergies(audio, start, 11, thirdOctaveEdges(), channel))
                features.push_back((float) (juce::jmax(-100.0, decibels(energy)) - reference));
}

inline double distance(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    const size_t n = juce::jmin(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(a[i] - b[i]);
    return n > 0 ? sum / (double) n : 0.0;
}

// ------------------------------------------------------------------------------ claim measures
/** Reverberation time from a 10 ms noise burst: Schroeder's backward integral, T20 times 3;
    infinity when it does not fall by 25 dB within eight seconds. */
inline double measureRt60(Renderer& renderer, const juce::XmlElement& document)
{
    auto input = pinkNoise(samplesOf(8.5), -100.0, true, 5);
    input.clear();
    const auto burst = pinkNoise(samplesOf(0.01), -12.0, true, 5);
    for (int c = 0; c < 2; ++c)
        input.copyFrom(c, 0, burst, c, 0, burst.getNumSamples());
    const auto out = renderer.render(document, input);
    const int start = samplesOf(0.02);
    std::vector<double> remaining((size_t) (out.getNumSamples() - start + 1), 0.0);
    for (int i = out.getNumSamples() - 1; i >= start; --i)
        remaining[(size_t) (i - start)] = remaining[(size_t) (i - start + 1)]
                                          + (double) out.getSample(0, i) * out.getSample(0, i)
                                          + (double) out.getSample(1, i) * out.getSample(1, i);
    if (remaining[0] <= 0.0)
        return 0.0;
    double t5 = -1.0;
    for (size_t i = 0; i < remaining.size(); ++i)
    {
        const double level = decibels(remaining[i] / remaining[0]);
        if (t5 < 0.0 && level <= -5.0)
            t5 = (double) i / rate;
        if (level <= -25.0)
            return 3.0 * ((double) i / rate - t5);
    }
    return std::numeric_limits<double>::infinity();
}

/** Side against mid of a mono pink noise input, dB, after the first half second. */
inline double measureWidth(Renderer& renderer, const juce::XmlElement& document)
{
    const auto out = renderer.render(document, pinkNoise(samplesOf(3.0), -18.0, true, 9));
    double mid = 0.0, side = 0.0;
    for (int i = samplesOf(0.5); i < out.getNumSamples(); ++i)
    {
        const double l = out.getSample(0, i), r = out.getSample(1, i);
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    return decibels(side / juce::jmax(1.0e-30, mid));
}

/** The long-term level change of the band [fromHz, toHz] relative to 1-2 kHz, against the dry. */
inline double measureBandChange(const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet,
                                double fromHz, double toHz)
{
    const std::vector<double> edges { fromHz, toHz, 1000.0, 2000.0 };
    const auto average = [&](const juce::AudioBuffer<float>& audio) {
        std::vector<double> sum(3, 0.0);
        for (int start = 0; start + 4096 <= samplesOf(playedSeconds); start += 2048)
        {
            const auto bands = bandEnergies(audio, start, 12, edges);
            for (size_t b = 0; b < 3; ++b)
                sum[b] += bands[b];
        }
        return decibels(sum[0]) - decibels(sum[2]);
    };
    return average(wet) - average(dry);
}

/** How much the spectrum changes from one step (1/divisions of a bar) to the next on noise:
    the mean absolute difference of octave band levels between the middles of consecutive steps. */
inline double stepChange(const juce::AudioBuffer<float>& audio, int divisions)
{
    static const std::vector<double> edges { 88.0, 177.0, 355.0, 710.0, 1420.0, 2840.0, 5680.0, 11360.0, 20000.0 };
    const int step = samplesOf(4.0 * beatSeconds / divisions);
    const int order = step >= 4096 + 512 ? 12 : 11;
    std::vector<std::vector<double>> levels;
    for (int start = 0; start + step <= samplesOf(playedSeconds); start += step)
    {
        std::vector<double> level;
        for (const double e : bandEnergies(audio, start + (step - (1 << order)) / 2, order, edges))
            level.push_back(juce::jmax(-100.0, decibels(e)));
        levels.push_back(level);
    }
    double sum = 0.0;
    int count = 0;
    for (size_t k = 1; k < levels.size(); ++k)
        for (size_t b = 0; b < levels[k].size(); ++b)
            sum += std::abs(levels[k][b] - levels[k - 1][b]), ++count;
    return count > 0 ? sum / count : 0.0;
}

/** Seconds after the drums end until the output stays below -60 dBFS (100 ms windows). */
inline double measureTail(Renderer& renderer, const juce::XmlElement& document)
{
    const auto& drumsMaterial = materials()[0].audio;
    juce::AudioBuffer<float> input(2, samplesOf(playedSeconds + 12.0));
    input.clear();
    for (int c = 0; c < 2; ++c)
        input.copyFrom(c, 0, drumsMaterial, c, 0, samplesOf(playedSeconds));
    const auto out = renderer.render(document, input);
    const int window = samplesOf(0.1), end = samplesOf(playedSeconds);
    int last = end;
    for (int i = end; i + window <= out.getNumSamples(); i += window)
        if (decibels(meanSquare(out, i, window)) > -60.0)
            last = i + window;
    return (double) (last - end) / rate;
}

// ---------------------------------------------------------------------------- a preset's check
struct ClaimResult
{
    Claim claim;
    double value;
    bool holds;
};

struct Measurement
{
    std::vector<double> loudnessAgainstDry; // LU, per material
    std::vector<double> peaks;              // dBFS, per material
    double noiseFloor = 0.0;                // dBFS, loudest 100 ms
    std::vector<float> features;            // band levels over time on every material
    std::vector<ClaimResult> claims;
};

/** The dry materials as the rules compare against them. */
struct DryReference
{
    std::vector<double> loudness;
    std::vector<float> features;
    std::vector<double> stepChanges; // per division 1..16 on the noise, the baseline of rhythm

    DryReference()
    {
        for (const auto& material : materials())
        {
            loudness.push_back(integratedLoudness(material.audio, rate));
            appendSpectrogram(features, material.audio, loudness.back());
        }
        for (int d = 1; d <= 16; ++d)
            stepChanges.push_back(stepChange(materials()[1].audio, d));
    }
};

inline Measurement measure(Renderer& renderer, const DryReference& dry, const juce::XmlElement& document,
                           const std::vector<Claim>& claims)
{
    Measurement m;
    std::vector<juce::AudioBuffer<float>> renders;
    for (size_t k = 0; k < materials().size(); ++k)
    {
        renders.push_back(renderer.render(document, materials()[k].audio));
        const double loudness = integratedLoudness(renders.back(), rate);
        m.loudnessAgainstDry.push_back(loudness - dry.loudness[k]);
        m.peaks.push_back(peakDecibels(renders.back()));
        appendSpectrogram(m.features, renders.back(), loudness);
    }

    juce::AudioBuffer<float> floorInput(2, samplesOf(3.0));
    juce::Random random(17);
    const float amplitude = (float) (std::sqrt(3.0) * std::pow(10.0, noiseFloorDecibels / 20.0)); // uniform noise RMS
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < floorInput.getNumSamples(); ++i)
            floorInput.setSample(c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    // After the first half second: the DC blocker settles on what a crusher makes of silence.
    const auto floorOutput = renderer.render(document, floorInput);
    m.noiseFloor = loudestWindow(floorOutput, samplesOf(0.5), floorOutput.getNumSamples());

    for (const auto& claim : claims)
    {
        double value = 0.0;
        switch (claim.kind)
        {
            case Claim::rt60: value = measureRt60(renderer, document); break;
            case Claim::width: value = measureWidth(renderer, document); break;
            case Claim::band: value = measureBandChange(materials()[1].audio, renders[1], claim.a, claim.b); break;
            case Claim::steps:
                value = stepChange(renders[1], (int) claim.a) - dry.stepChanges[(size_t) juce::jlimit(1, 16, (int) claim.a) - 1];
                break;
            case Claim::tail: value = measureTail(renderer, document); break;
        }
        m.claims.push_back({ claim, value, value >= claim.low && value <= claim.high });
    }
    return m;
}

/** The rules one preset breaks, each as a line of text; empty when it keeps them all. */
inline juce::StringArray brokenRules(const Measurement& m, const juce::String& category, double distanceToDry)
{
    juce::StringArray broken;
    for (size_t k = 0; k < m.loudnessAgainstDry.size(); ++k)
    {
        if (! (std::abs(m.loudnessAgainstDry[k]) <= loudnessToleranceLU))
            broken.add(juce::String("loudness on ") + materials()[k].name + " " + juce::String(m.loudnessAgainstDry[k], 1) + " LU");
        if (! (m.peaks[k] <= peakLimitDecibels))
            broken.add(juce::String("peak on ") + materials()[k].name + " " + juce::String(m.peaks[k], 2) + " dBFS");
    }
    if (category != noiseFloorExemptCategory && ! (m.noiseFloor <= noiseFloorLimitDecibels))
        broken.add("noise floor " + juce::String(m.noiseFloor, 1) + " dBFS");
    if (! (distanceToDry >= minimumDistanceDecibels))
        broken.add("distance to the dry " + juce::String(distanceToDry, 2) + " dB");
    for (const auto& c : m.claims)
        if (! c.holds)
            broken.add("claim " + describe(c.claim) + " measures " + juce::String(c.value, 2));
    return broken;
}

/** The closest pairs under the distance rule, as text. */
inline juce::StringArray pairsTooClose(const std::vector<juce::String>& names, const std::vector<Measurement>& all)
{
    juce::StringArray close;
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            if (const double d = distance(all[a].features, all[b].features); ! (d >= minimumDistanceDecibels))
                close.add(names[a] + " and " + names[b] + ": " + juce::String(d, 2) + " dB");
    return close;
}

/** Slots whose effect is not THRU: the chain a preset uses. */
inline int activeSlots(const juce::XmlElement& document)
{
    int active = 0;
    for (int b = 0; b < PluginProcessor::numBlocks; ++b)
        if (juce::roundToInt(documentParameter(document, "fx_type_ctl_" + juce::String(b))) != 0
            && documentParameter(document, "bypass_" + juce::String(b)) < 0.5)
            ++active;
    return active;
}

} // namespace Quorvane::bank
