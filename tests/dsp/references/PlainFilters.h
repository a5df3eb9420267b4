/*
 * A per-sample state-variable filter with tanh inside its loop and a drive of 1.04. One cutoff and
 * one resonance are smoothed for both channels; coefficients are recomputed every sample from the
 * clamped cutoff. Each channel has two cores, and only SCREAMO uses the second, cascading two
 * lowpass steps after a tanh pre-drive. The tempo argument is ignored.
 */
#pragma once

// LPF, HPF, BPF and SCREAMO as they read: one history set per channel, library tanh and tan on
// every sample, nothing cached. The kernels share work between channels, cache what depends only
// on steady controls and use a faster tanh.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <algorithm>
#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

enum class FilterKind { lowpass, highpass, bandpass, screamo };

template <FilterKind kind>
KernelOutput plainFilter(const KernelSignals& in, double sr, double /*bpm*/)
{
    using namespace Quorvane;
    struct Core
    {
        double s1 = 0.0, s2 = 0.0, drive = 1.04;
    };
    struct Coefficients
    {
        // g is the prewarped tan term, e the loop normaliser 1 / (1 + g k + g²), and h equals k +
        // g.
        double g, e, h;
    };

    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    double cutoff = 0.0, resonance = 0.0;
    Core cores[2][2];
    const double c = slideCoefficient(120.0, sr);

    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const double X = in.x[i], Y = in.y[i];
        cutoff = flushDenormal(cutoff + (curve(X, 100.0, 11000.0, 2.0) - cutoff) * c);
        // SCREAMO limits its resonance to 0.8 of Y.
        const double resonanceInput = kind == FilterKind::screamo ? curve(Y, 0.0, 0.8, 1.0) : Y;
        resonance = flushDenormal(resonance + (resonanceInput - resonance) * c);
        const double fc = clampValue(cutoff, 60.0, 18000.0);
        const double r = std::pow(clampValue(resonance, 0.0, 1.0), 2.0);
        // k1 rises with cutoff and is capped at 1: fc = 1000 gives 0.56 + 0.1 = 0.66.
        const double k1 = 0.00056 * fc <= 0.0 ? 0.1 : std::min(0.00056 * fc, 0.9) + 0.1;
        // q ranges from 2 k1 × 0.5 to 2 k1 × 6. With k1 = 1 and r = 0, q = 1, so d = 1 and k = 2.
        const double q = 2.0 * k1 * curve(r, 0.5, 6.0, 1.0);
        const double g = std::tan(fc * twoPi * safeDivide(0.5, sr));
        const double d = safeDivide(1.0, q);
        const double k = 2.0 * d;
        const Coefficients co { g, safeDivide(1.0, 1.0 + g * k + g * g), k + g };

        for (int ch = 0; ch < 2; ++ch)
        {
            const double input = ch == 0 ? in.l[i] : in.r[i];
            double result = 0.0;
            // One lowpass step, with the band state saturated by tanh before it updates both
            // states.
            auto lowpassStep = [&co](Core& core, double x, double& bp, double& lp)
            {
                const double v = (x - co.h * core.s1 - core.s2) * co.e * co.g;
                bp = std::tanh((core.s1 + v) * core.drive);
                core.s1 = v + bp;
                lp = core.s2 + co.g * bp;
                core.s2 = lp + co.g * bp;
            };
            Core& core = cores[ch][0];
            if (kind == FilterKind::lowpass)
            {
                double bp, lp;
                lowpassStep(core, input, bp, lp);
                result = lp;
            }
            else if (kind == FilterKind::highpass)
            {
                // The highpass output is formed first; the band and low states follow from it.
                const double hp = (input - co.h * core.s1 - core.s2) * co.e;
                const double bp = std::tanh((core.s1 + co.g * hp) * core.drive);
                core.s1 = co.g * hp + bp;
                core.s2 = core.s2 + 2.0 * co.g * bp;
                result = hp;
            }
            else if (kind == FilterKind::bandpass)
            {
                const double v = (input - co.h * core.s1 - core.s2) * co.e * co.g;
                const double bp = std::tanh((core.s1 + v) * core.drive);
                core.s1 = v + bp;
                core.s2 = core.s2 + 2.0 * co.g * bp;
                result = bp;
            }
            else
            {
                // The pre-drive uses the raw, unsmoothed Y, from 1 to 4 times.
                const double u = std::tanh(input * (3.0 * Y + 1.0));
                double bp1, lp1, bp2, lp2;
                lowpassStep(cores[ch][0], u, bp1, lp1);
                lowpassStep(cores[ch][1], lp1, bp2, lp2);
                result = std::tanh(bp2 + lp2);
            }
            (ch == 0 ? out.l : out.r)[i] = result;
        }
    }
    return out;
}

} // namespace references
