/*
 * A reference for VOWEL: on each sample, x picks one of five vowels and y glides a width that sets
 * both the band-pass Q and the output drive. Each channel runs through three band-pass biquads
 * tuned to that vowel's formant frequencies, and their sum goes through tanh. Coefficients are
 * rebuilt every sample, so a vowel change takes effect at once, while the filter state in h
 * carries over.
 */
#pragma once

// VOWEL as it reads: the three band-pass sections of the selected vowel, coefficients worked
// out afresh every sample.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"
#include "dsp/kernels/Vowel.h"

#include <algorithm>
#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

/** VOWEL as it reads, coefficients worked out afresh every sample. */
inline KernelOutput plainVowel(const KernelSignals& in, double sampleRate, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    const double c = slideCoefficient(60.0, sampleRate);
    // h holds the state per channel and per formant, in the order x1, x2, y1, y2.
    double width = 0.0, h[2][3][4] {}; // x1, x2, y1, y2
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        width = smooth(width, in.y[i], c);
        const double w = clampValue(width, 0.0, 1.0);
        // Rounds, then clamps to 1..5, so v - 1 always indexes one of the five formantTable rows.
        const int v = (int) clampValue(roundHalfAway(curve(in.x[i], 1.0, 5.0, 1.0)), 1.0, 5.0);
        // A floor on q keeps the division for alpha away from zero.
        const double q = std::max(0.000001, curve(w, 2.0, 10.0, 1.0));
        for (int ch = 0; ch < 2; ++ch)
        {
            const double x = ch == 0 ? in.l[i] : in.r[i];
            // The three bands are summed, then driven into tanh with gain 2w + 1, which runs from
            // 1 at width 0 to 3 at width 1.
            double sum = 0.0;
            for (int f = 0; f < 3; ++f)
            {
                const double w0 = safeDivide(twoPi * Vowel::formantTable[v - 1][f], sampleRate);
                // Band-pass biquad with a peak gain of one, with every coefficient divided by a0 =
                // 1 + alpha so the recursion needs no further scaling.
                const double alpha = safeDivide(std::sin(w0) * 0.5, q);
                const double n = safeDivide(1.0, 1.0 + alpha);
                const double b0 = alpha * n, b1 = 0.0, b2 = -alpha * n, a1 = -2.0 * std::cos(w0) * n,
                             a2 = (1.0 - alpha) * n;
                auto& s = h[ch][f];
                // Direct form I: the past inputs and past outputs are kept separately in s.
                const double y = b0 * x + b1 * s[0] + b2 * s[1] - a1 * s[2] - a2 * s[3];
                s[1] = s[0];
                s[0] = flushDenormal(x);
                s[3] = s[2];
                s[2] = flushDenormal(y);
                sum += y;
            }
            (ch == 0 ? out.l : out.r)[i] = std::tanh((2.0 * w + 1.0) * sum);
        }
    }
    return out;
}

} // namespace references
