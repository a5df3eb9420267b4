/*
 * Two reference effects run one sample at a time over KernelSignals. plainShaper glides a mix from
 * y and a drive from a target set by x. It shapes the magnitude of the mono sum with sine for FOLD
 * or tanh for SATURATE, puts the sign back, and crossfades each channel toward that shared value.
 * plainLofi keeps a held, quantized copy of each channel, refreshed when a per-channel counter
 * reaches a hold length set by 1 - x, with the quantizer scale set by y.
 */
#pragma once

// SATURATE, FOLD and LOFI as they read, one sample at a time.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

/** SATURATE (tanh) and FOLD (sine) blend a shaped mono sum into each channel. */
template <bool fold>
KernelOutput plainShaper(const KernelSignals& in, double sr, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    // Both glides start at 0, so the first samples have no drive and no wet signal.
    double mix = 0.0, drive = 0.0;
    // FOLD and SATURATE differ only in their glide constants, their drive curves and the shaping
    // function.
    const double cMix = slideCoefficient(fold ? 60.0 : 30.0, sr);
    const double cDrive = slideCoefficient(fold ? 120.0 : 30.0, sr);
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        mix = flushDenormal(mix + (in.y[i] - mix) * cMix);
        const double target = fold ? curve(in.x[i], 1.0, 40.0, 2.0) : curve(in.x[i], 1.0, 20.0, 1.5);
        drive = flushDenormal(drive + (target - drive) * cDrive);
        // Both channels share one shaped mono value, so a fully wet output is identical on left
        // and right.
        const double m = 0.5 * (in.l[i] + in.r[i]);
        // Shaping the magnitude and then multiplying by the sign keeps the curve odd-symmetric
        // around zero.
        const double s = sign(m) * (fold ? std::sin(std::abs(m) * drive) : std::tanh(std::abs(m) * drive));
        // mix 0 passes the channel unchanged and mix 1 replaces it with the shaped mono value.
        out.l[i] = in.l[i] + (s - in.l[i]) * mix;
        out.r[i] = in.r[i] + (s - in.r[i]) * mix;
    }
    return out;
}

inline KernelOutput plainLofi(const KernelSignals& in, double /*sr*/, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    // held starts at 0, so each channel outputs silence until its first refresh.
    double count[2] = { 0.0, 0.0 }, held[2] = { 0.0, 0.0 };
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const double a = curve(in.y[i], 1.0, 16.0, 2.0);
        const double h = curve(1.0 - in.x[i], 1.0, 64.0, 1.5);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double v = ch == 0 ? in.l[i] : in.r[i];
            // The counter rises before the check, so a hold length of 1 refreshes on every sample.
            count[ch] = flushDenormal(count[ch] + 1.0);
            if (h > 0.0 && h <= count[ch])
            {
                // Removes whole multiples of h and keeps the fraction, so non-integer hold lengths
                // average out: count 5.5 with h 2.5 leaves 0.5.
                count[ch] = count[ch] - h * (double) (long long) (count[ch] / h);
                // Averages a ceiling step and a half-offset rounded step: v = 0.3 and a = 4 give
                // 0.5 and 0.125, so held becomes 0.3125; an exact 0 input stays 0.
                held[ch] = v == 0.0 ? 0.0
                                    : 0.5 * (safeDivide(std::ceil(v * a), a) + safeDivide(std::floor(v * a + 0.5) - 0.5, a));
            }
            (ch == 0 ? out.l : out.r)[i] = held[ch];
        }
    }
    return out;
}

} // namespace references
