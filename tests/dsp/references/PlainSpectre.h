/*
 * A reference mono resonator bank: the mono input sum goes into a delay line, and eight taps at
 * multiples of a gliding base delay each pass through two identical two-pole sections tuned to the
 * same multiple of a gliding fundamental. The tanh of the scaled sum of all eight goes to both
 * outputs. Every coefficient is rebuilt from the smoothed controls on every sample, while the
 * filter states in first and second carry over.
 */
#pragma once

// SPECTRE as it reads: every tap, pole and resonator worked out afresh each sample.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <algorithm>
#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

/** SPECTRE as it reads: every tap, pole and resonator worked out afresh each sample. */
inline KernelOutput plainSpectre(const KernelSignals& in, double rate, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    Delay line;
    // The base delay is clamped to 50000 samples, and the deepest tap is 8 times that, or 400000,
    // which matches this capacity.
    line.reset(400000);
    // omega turns a frequency in Hz into radians per sample.
    const double c = slideCoefficient(20.0, rate), omega = safeDivide(twoPi, rate);
    double tone = 0.0, fundamental = 0.0, base = 0.0;
    double first[8][4] {}, second[8][4] {}; // x1, x2, y1, y2
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        tone = smooth(tone, in.x[i], c);
        // h sets pole damping and output drive: tone 0 gives K = 99 and D = 10, tone 1 gives K =
        // 10 and D = 2.
        const double h = 1.0 - tone;
        fundamental = smooth(fundamental, noteToHz(curve(in.x[i], 36.0, 59.0, 1.0)), c);
        // Turns a time in milliseconds into samples at this rate before gliding.
        base = smooth(base, rate * 0.001 * curve(in.y[i], 1.0, 400.0, 2.0), c);
        const double b = clampValue(base, 1.0, 50000.0);
        const double K = 89.0 * h + 10.0, D = 8.0 * h + 2.0;
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
        {
            // All taps are read before this sample's input is written, so each tap returns an
            // earlier input.
            const double x = line.readLinear(k * b);
            const double fk = k * fundamental;
            // Pole radius shrinks as fk/K grows: fk = 100 Hz, K = 99 and 44100 Hz give r of about
            // 0.99986.
            const double r = std::exp(-safeDivide(fk, K) * omega);
            const double a = 2.0 * r * std::cos(fk * omega);
            auto& p = first[k - 1];
            // Two-pole resonator whose input is scaled by (1 - r) and given a zero from x - r·x2;
            // the state layout is x1, x2, y1, y2.
            const double y = a * p[2] - r * r * p[3] + (1.0 - r) * (x - r * p[1]);
            // x2 and y2 take the old x1 and y1 before those are overwritten, so these shifts must
            // keep their order.
            p[1] = p[0], p[0] = x, p[3] = p[2], p[2] = flushDenormal(y);
            auto& s = second[k - 1];
            // The second section is fed the first section's output, doubling the resonance of each
            // partial.
            const double z = a * s[2] - r * r * s[3] + (1.0 - r) * (y - r * s[1]);
            s[1] = s[0], s[0] = y, s[3] = s[2], s[2] = flushDenormal(z);
            sum += z;
        }
        out.l[i] = out.r[i] = std::tanh(D * sum);
        // Write, then advance, after every read, so the next sample's taps count back from this
        // input.
        line.write(0.5 * (in.l[i] + in.r[i]));
        line.advance();
    }
    return out;
}

} // namespace references
