#pragma once

// ITU-R BS.1770-4 integrated loudness (K-weighting, 400 ms blocks every 100 ms, the -70 LUFS
// absolute and -10 LU relative gates) for stereo buffers at any rate.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace Quorvane::bank
{

/** The K-weighted channels of a buffer. K-weighting is linear, so the weighted mix of two
    renders is the mix of their weighted channels: a gain search weighs each render once. */
struct Weighted
{
    double sampleRate = 44100.0;
    std::vector<std::vector<double>> channels;
};

/** Applies the two K-weighting biquads, with coefficients for the rate from the standard's
    analogue prototypes (the 48 kHz values of the standard come out to within 1e-9). */
inline Weighted weigh(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };
    const double pi = juce::MathConstants<double>::pi;
    Biquad shelf {}, highPass {};
    {
        const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / sampleRate);
        const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        highPass = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    Weighted result;
    result.sampleRate = sampleRate;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        std::vector<double> out((size_t) audio.getNumSamples());
        const float* in = audio.getReadPointer(c);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, u1 = 0, u2 = 0, z1 = 0, z2 = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double x = in[i];
            const double y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a1 * y1 - shelf.a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            const double z = highPass.b0 * y + highPass.b1 * u1 + highPass.b2 * u2 - highPass.a1 * z1 - highPass.a2 * z2;
            u2 = u1, u1 = y, z2 = z1, z1 = z;
            out[i] = z;
        }
        result.channels.push_back(std::move(out));
    }
    return result;
}

/** Integrated loudness in LUFS of a + g b (b may be empty); -inf when every block is gated. */
inline double integratedLoudness(const Weighted& a, const Weighted* b = nullptr, double g = 0.0)
{
    const size_t length = a.channels.empty() ? 0 : a.channels[0].size();
    const auto block = (size_t) std::lround(0.4 * a.sampleRate), hop = (size_t) std::lround(0.1 * a.sampleRate);

    // Mean squares per 100 ms quarter, summed over the channels (both weigh 1): a block is four.
    std::vector<double> quarters;
    for (size_t start = 0; start + hop <= length; start += hop)
    {
        double sum = 0.0;
        for (size_t c = 0; c < a.channels.size(); ++c)
        {
            const double* x = a.channels[c].data() + start;
            const double* y = b != nullptr ? b->channels[c].data() + start : nullptr;
            for (size_t i = 0; i < hop; ++i)
            {
                const double v = y != nullptr ? x[i] + g * y[i] : x[i];
                sum += v * v;
            }
        }
        quarters.push_back(sum);
    }
    std::vector<double> blocks;
    for (size_t q = 0; q + 4 <= quarters.size() && block == 4 * hop; ++q)
        blocks.push_back((quarters[q] + quarters[q + 1] + quarters[q + 2] + quarters[q + 3]) / (double) block);

    const auto loudnessOf = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
    const auto gatedMean = [&](double threshold) {
        double sum = 0.0;
        int count = 0;
        for (const double z : blocks)
            if (z > 0.0 && loudnessOf(z) > threshold)
                sum += z, ++count;
        return count > 0 ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0)
        return -std::numeric_limits<double>::infinity();
    const double relative = gatedMean(loudnessOf(absolute) - 10.0);
    return relative > 0.0 ? loudnessOf(relative) : -std::numeric_limits<double>::infinity();
}

inline double integratedLoudness(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return integratedLoudness(weigh(audio, sampleRate));
}

} // namespace Quorvane::bank
