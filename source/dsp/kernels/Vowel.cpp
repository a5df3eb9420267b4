#include "dsp/kernels/Vowel.h"

#include <algorithm>

namespace Quorvane::Vowel
{

const double formantTable[numVowels][numFormants] = {
    { 660.0, 1700.0, 2400.0 },
    { 530.0, 1850.0, 2500.0 },
    { 400.0, 2000.0, 2550.0 },
    { 300.0, 870.0, 2250.0 },
    { 640.0, 1200.0, 2400.0 },
};

Tuning tuningFor(double frequency, double sampleRate) noexcept
{
    const double w0 = safeDivide(6.2831853071796 * frequency, sampleRate);
    return { std::sin(w0), std::cos(w0) };
}

Coefficients bandPass(const Tuning& tuning, double q) noexcept
{
    const double alpha = safeDivide(tuning.sinW0 * 0.5, q);
    const double norm = safeDivide(1.0, 1.0 + alpha);
    Coefficients k;
    k.b0 = alpha * norm;
    k.b1 = 0.0;
    k.b2 = -alpha * norm;
    k.a1 = -2.0 * tuning.cosW0 * norm;
    k.a2 = (1.0 - alpha) * norm;
    return k;
}

int vowelForX(double x) noexcept
{
    return (int) clampValue(roundHalfAway(curve(x, 1.0, 5.0, 1.0)), 1.0, 5.0);
}

void State::reset()
{
    width = 0.0;
    for (auto& channel : biquads)
        for (auto& b : channel)
            b = Biquad {};
    coefficientsVowel = 0;
    coefficientsWidth = -1.0;
    for (int v = 0; v < numVowels; ++v)
        for (int f = 0; f < numFormants; ++f)
            tunings[v][f] = tuningFor(formantTable[v][f], sr);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double* x = in[2];
    const double* y = in[3];

    for (int i = 0; i < n; ++i)
    {
        width = smooth(width, y[i], c);
        const int v = vowelForX(x[i]);

        if (v != coefficientsVowel || width != coefficientsWidth)
        {
            coefficientsVowel = v;
            coefficientsWidth = width;
            const double w = clampValue(width, 0.0, 1.0);
            const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
            gain = 2.0 * w + 1.0;
            for (int f = 0; f < numFormants; ++f)
                coefficients[f] = bandPass(tunings[v - 1][f], q);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const double input = in[ch][i];
            double sum = 0.0;
            for (int f = 0; f < numFormants; ++f)
            {
                const auto& k = coefficients[f];
                auto& b = biquads[ch][f];
                const double o = k.b0 * input + k.b1 * b.x1 + k.b2 * b.x2 - k.a1 * b.y1 - k.a2 * b.y2;
                b.x2 = b.x1;
                b.x1 = flushDenormal(input);
                b.y2 = b.y1;
                b.y1 = flushDenormal(o);
                sum += o;
            }
            out[ch][i] = std::tanh(gain * sum);
        }
    }
}

} // namespace Quorvane::Vowel
