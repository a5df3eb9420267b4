/*
 * A per-sample peaking biquad. The notch flag only changes how Y maps to quality and gain. X sets
 * frequency from 80 to 18000 Hz. Each channel smooths frequency, quality and linear gain itself,
 * recomputes coefficients from them every sample and passes the output through tanh. The tempo
 * argument is ignored.
 */
#pragma once

// PEAK EQ and NOTCH EQ as they read: every coefficient worked out afresh each sample with the
// library's sin, cos, pow and tanh.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <algorithm>
#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

template <bool notch>
KernelOutput plainEqualiser(const KernelSignals& in, double sr, double /*bpm*/)
{
    using namespace Quorvane;
    struct Channel { double frequency = 0, quality = 0, gain = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0; };

    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    Channel channels[2];
    const double c = slideCoefficient(60.0, sr);

    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const double X = in.x[i], Y = in.y[i];
        const double frequency = clampValue(curve(X, 80.0, 18000.0, 2.0), 60.0, 18000.0);
        double quality, db;
        if (notch)
        {
            // Notch: Y = 0 gives quality 0.9 and -24 dB; Y = 1 gives 0.5 and 0 dB.
            quality = clampValue(curve(1.0 - Y, 0.5, 0.9, 0.5), 0.00001, 0.9999);
            const double G = curve(Y, -24.0, 0.0, 0.5);
            db = G <= -24.0 ? -24.0 : std::min(24.0, G);
        }
        else
        {
            // Peak: the boost rises from 0 to 24 dB, and quality from 0.5 to 0.999, as Y goes 0 to
            // 1.
            const double s = curve(Y, 0.0, 1.0, 0.5);
            quality = clampValue(0.5 + 0.499 * s, 0.00001, 0.9999);
            db = std::min(24.0, 24.0 * s);
        }
        // Decibels to linear: 24 dB is about 15.85.
        const double gain = std::pow(10.0, db * 0.05);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& h = channels[ch];
            h.frequency = flushDenormal(h.frequency + (frequency - h.frequency) * c);
            h.quality = flushDenormal(h.quality + (quality - h.quality) * c);
            h.gain = flushDenormal(h.gain + (gain - h.gain) * c);

            // Coefficients normalised by 1 + alpha / A. At unity gain A = 1, so b0 = 1, b1 = a1
            // and b2 = a2, and the section passes x unchanged.
            const double A = std::sqrt(h.gain);
            const double w0 = safeDivide(twoPi * h.frequency, sr);
            const double alpha = safeDivide(std::sin(w0) * 0.5, h.quality);
            const double beta = alpha * safeDivide(1.0, A);
            const double n = safeDivide(1.0, 1.0 + beta);
            const double b0 = (1.0 + alpha * A) * n;
            const double b1 = -2.0 * std::cos(w0) * n, a1 = b1;
            const double b2 = (1.0 - alpha * A) * n;
            const double a2 = (1.0 - beta) * n;

            const double x = ch == 0 ? in.l[i] : in.r[i];
            const double y = b0 * x + b1 * h.x1 + b2 * h.x2 - a1 * h.y1 - a2 * h.y2;
            (ch == 0 ? out.l : out.r)[i] = std::tanh(y);
            // The history keeps the unclipped y; only the output sees tanh.
            h.x2 = flushDenormal(h.x1);
            h.x1 = flushDenormal(x);
            h.y2 = flushDenormal(h.y1);
            h.y1 = flushDenormal(y);
        }
    }
    return out;
}

} // namespace references
