#include "dsp/kernels/Vowel.h"

#include "dsp/HotLoop.h"

#include "dsp/SimdMath.h"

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
    const double w0 = safeDivide(twoPi * frequency, sampleRate);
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
    for (auto& b : biquads)
        b = Biquad {};
    coefficientsVowel = 0;
    coefficientsWidth = -1.0;
    for (int v = 0; v < numVowels; ++v)
        for (int f = 0; f < numFormants; ++f)
            tunings[v][f] = tuningFor(formantTable[v][f], sr);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    const bool widthHeld = isConstant(y, n) && isSettled(width, y[0], c);

    Double2 x1[numFormants], x2[numFormants], y1[numFormants], y2[numFormants];
    for (int f = 0; f < numFormants; ++f)
    {
        x1[f] = loadPair(biquads[f].x1, biquads[f].x1 + 1, 0);
        x2[f] = loadPair(biquads[f].x2, biquads[f].x2 + 1, 0);
        y1[f] = loadPair(biquads[f].y1, biquads[f].y1 + 1, 0);
        y2[f] = loadPair(biquads[f].y2, biquads[f].y2 + 1, 0);
    }

    for (int i = 0; i < n; ++i)
    {
        if (! widthHeld)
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

        const Double2 input = loadPair(inL, inR, i);
        Double2 sum = splat(0.0);
        for (int f = 0; f < numFormants; ++f)
        {
            const auto& k = coefficients[f];
            const Double2 o = k.b0 * input + k.b1 * x1[f] + k.b2 * x2[f] - k.a1 * y1[f] - k.a2 * y2[f];
            x2[f] = x1[f];
            x1[f] = flushDenormalPair(input);
            y2[f] = y1[f];
            y1[f] = flushDenormalPair(o);
            sum += o;
        }
        storePair(tanhPair(gain * sum), out[0], out[1], i);
    }

    for (int f = 0; f < numFormants; ++f)
    {
        storePair(x1[f], biquads[f].x1, biquads[f].x1 + 1, 0);
        storePair(x2[f], biquads[f].x2, biquads[f].x2 + 1, 0);
        storePair(y1[f], biquads[f].y1, biquads[f].y1 + 1, 0);
        storePair(y2[f], biquads[f].y2, biquads[f].y2 + 1, 0);
    }
}

} // namespace Quorvane::Vowel
