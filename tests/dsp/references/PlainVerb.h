/*
 * A reference reverb: the mono sum passes a pre-delay, a one-pole smoother and four series
 * allpasses, then feeds two tanks built from the a and b lines. Each tank has a modulated allpass,
 * a damping one-pole, a second allpass and a delay, and the end of each tank feeds the other
 * through the decay gain g. The left and right outputs are signed sums of fixed taps on the tank
 * lines, crossfaded with the dry input by the glided mix. All thirteen lines advance together once
 * per sample after every read and write.
 */
#pragma once

// VERB as it reads: every tap through readStep, one sample at a time.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

/** The reverb written sample by sample, every tap through readStep, as plainly as it reads. */
struct PlainVerb
{
    double sr;
    // decay and mix are glided controls, filter is the input smoother's state, and dampA and dampB
    // are the two tank dampers; all start at 0.
    double decay = 0, mix = 0, filter = 0, dampA = 0, dampB = 0;
    // Two slow LFO phases, wrapping modulo 2^32 as unsigned values.
    uint32_t phaseA = 0, phaseB = 0;
    Quorvane::CosineTable table;
    Quorvane::Delay pre, d1, d2, d3, d4, a1, a2, a3, a4, b1, b2, b3, b4;

    explicit PlainVerb(double rate) : sr(rate)
    {
        // Line sizes match the fixed taps read in run, such as a2 at 4453, a4 at 3720 and b4 at
        // 3163; the pre-delay holds 4410 samples, but run reads it at 10 ms.
        pre.reset(4410);
        d1.reset(142), d2.reset(107), d3.reset(379), d4.reset(277);
        a1.reset(688), a2.reset(4453), a3.reset(1800), a4.reset(3720);
        b1.reset(924), b2.reset(4217), b3.reset(2656), b4.reset(3163);
    }

    // One allpass step on a line: the tap read happens before the write, and run advances the line
    // later.
    static double allpass(Quorvane::Delay& line, double tap, double k, double input)
    {
        const double d = line.readStep(tap);
        const double w = input - k * d;
        line.write(w);
        return d + k * w;
    }

    void run(const KernelSignals& in, KernelOutput& out)
    {
        using namespace Quorvane;
        const double c = slideCoefficient(60.0, sr);
        const double factor = safeDivide(4294967296.0, sr);
        for (int i = 0; i < in.size(); ++i)
        {
            const double L = in.l[(size_t) i], R = in.r[(size_t) i];
            mix = smooth(mix, in.y[(size_t) i], c);
            // The glided decay is clamped to 0 to 1 as the feedback gain g.
            decay = smooth(decay, curve(in.x[(size_t) i], 0.01, 0.88, 2.0), c);
            const double g = clampValue(decay, 0.0, 1.0);

            // 10 ms pre-delay, 441 samples at 44100 Hz, read before this sample's input is
            // written.
            const double u = pre.readLinear(sr * 0.001 * 10.0);
            pre.write(0.5 * (L + R));
            // Input smoother with coefficient 0.5: each sample moves filter halfway toward the
            // pre-delayed value.
            filter = flushDenormal(filter + 0.5 * (u - filter));
            double x = allpass(d1, 142, 0.75, filter);
            x = allpass(d2, 107, 0.75, x);
            x = allpass(d3, 379, 0.625, x);
            x = allpass(d4, 277, 0.625, x);

            // Both LFOs are read before their phases step, at 0.07 Hz and 0.1 Hz.
            const double mA = table.value(phaseA), mB = table.value(phaseB);
            phaseA += phaseIncrement(0.07, factor);
            phaseB += phaseIncrement(0.1, factor);

            // Output taps are read before any tank write in this sample, so both sums see only
            // earlier samples.
            const double left = 0.6
                                * (b2.readStep(266) + b2.readStep(2974) + b4.readStep(1996) - a4.readStep(1066)
                                   - b3.readStep(1913) - a3.readStep(187) - a2.readStep(1990));
            const double right = 0.6
                                 * (a2.readStep(353) + a4.readStep(2673) + a2.readStep(3627) - b3.readStep(335)
                                    - b2.readStep(2111) - b4.readStep(121) - a3.readStep(1228));
            // Cross-coupling: tank a takes its feedback from the end of b4, and tank b from the
            // end of a4.
            const double feedA = b4.readStep(3163), feedB = a4.readStep(3720);

            // Modulated read around 672 samples, moved by 16 times the other LFO's value; tank b
            // does the same around 908 with mA.
            const double ta1 = a1.readLinear(672 + 16 * mB);
            // Modulated allpass: wA goes into a1, and ta1 - 0.7·wA becomes the tank signal written
            // to a2.
            const double wA = x + g * feedA + 0.7 * ta1;
            a1.write(wA);
            a2.write(ta1 - 0.7 * wA);
            // Damping one-pole on the far end of a2, averaging its previous value with the new
            // tap.
            dampA = flushDenormal(0.5 * dampA + 0.5 * a2.readStep(4453));
            const double ta3 = a3.readStep(1800);
            // Second allpass with coefficient 0.5; g scales its input as well as the cross
            // feedback.
            const double wA3 = g * dampA - 0.5 * ta3;
            a3.write(wA3);
            a4.write(ta3 + 0.5 * wA3);

            const double tb1 = b1.readLinear(908 + 16 * mA);
            const double wB = x + g * feedB + 0.7 * tb1;
            b1.write(wB);
            b2.write(tb1 - 0.7 * wB);
            dampB = flushDenormal(0.5 * dampB + 0.5 * b2.readStep(4217));
            const double tb3 = b3.readStep(2656);
            const double wB3 = g * dampB - 0.5 * tb3;
            b3.write(wB3);
            b4.write(tb3 + 0.5 * wB3);

            // Advancing all lines at once, after every access, keeps every fixed tap pointing at
            // the same age.
            for (auto* line : { &pre, &d1, &d2, &d3, &d4, &a1, &a2, &a3, &a4, &b1, &b2, &b3, &b4 })
                line->advance();

            // mix 0 is fully dry and mix 1 is the tank taps alone.
            out.l[(size_t) i] = L + (left - L) * mix;
            out.r[(size_t) i] = R + (right - R) * mix;
        }
    }
};


inline KernelOutput plainVerb(const KernelSignals& in, double rate, double /*bpm*/)
{
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    // A new PlainVerb per call, so every call starts with empty lines and zeroed state.
    PlainVerb(rate).run(in, out);
    return out;
}

} // namespace references
