#pragma once

// The peaking biquad of PEAK EQ and NOTCH EQ (the usual peaking-equaliser coefficients with
// A = 10^(dB/40) and alpha = sin(w0)/(2Q)), followed by a tanh. X sets the centre frequency;
// each equaliser maps Y to its own quality and gain. Frequency, quality and gain are smoothed
// over 60 ms. Left and right run in the two lanes.

#include "dsp/KernelRuntime.h"
#include "dsp/SimdMath.h"

#include <limits>

namespace Quorvane::PeakingSection
{

struct Targets
{
    double frequency = 0.0;
    double quality = 0.0;
    double gain = 0.0; // linear
};

/** 80 Hz at X = 0 to 18000 Hz at X = 1. */
inline double centreFrequency(double x) noexcept
{
    return clampValue(curve(x, 80.0, 18000.0, 2.0), 60.0, 18000.0);
}

/** Design supplies static Targets targets(double x, double y). */
template <class Design>
struct EqState : KernelState
{
    // Smoothed parameters. The channels smooth the same targets with the same coefficient, so
    // their values are always equal and are kept once.
    double frequency = 0.0;
    double quality = 0.0;
    double gain = 0.0;

    Double2 x1 = splat(0.0), x2 = splat(0.0); // previous inputs
    Double2 y1 = splat(0.0), y2 = splat(0.0); // previous outputs before the tanh

    void reset() noexcept
    {
        frequency = quality = gain = 0.0;
        x1 = x2 = y1 = y2 = splat(0.0);
        targetsX = targetsY = std::numeric_limits<double>::quiet_NaN();
        coefficientsFrequency = std::numeric_limits<double>::quiet_NaN();
        trigFrequency = std::numeric_limits<double>::quiet_NaN();
    }

    /** Each kernel specialises this in its own file, built per CPU (see HotLoop.h). */
    void process(const double* const* in, double* const* out, int n) noexcept;

    void run(const double* const* in, double* const* out, int n) noexcept
    {
        const double c = slideCoefficient(60.0, sr);
        // Histories in registers: the output pointers could alias the members.
        Double2 px1 = x1, px2 = x2, py1 = y1, py2 = y2;
        for (int i = 0; i < n; ++i)
        {
            const double x = in[2][i], y = in[3][i];
            if (x != targetsX || y != targetsY)
            {
                targetsX = x;
                targetsY = y;
                targets = Design::targets(x, y);
            }

            frequency = smooth(frequency, targets.frequency, c);
            quality = smooth(quality, targets.quality, c);
            gain = smooth(gain, targets.gain, c);
            if (frequency != coefficientsFrequency || quality != coefficientsQuality || gain != coefficientsGain)
                updateCoefficients();

            const Double2 input = loadPair(in[0], in[1], i);
            const Double2 filtered = splat(b0) * input + splat(b1) * px1 + splat(b2) * px2 - splat(a1) * py1
                                     - splat(a2) * py2;
            storePair(tanhPair(filtered), out[0], out[1], i);

            px2 = flushDenormalPair(px1);
            px1 = flushDenormalPair(input);
            py2 = flushDenormalPair(py1);
            py1 = flushDenormalPair(filtered);
        }
        x1 = px1;
        x2 = px2;
        y1 = py1;
        y2 = py2;
    }

private:
    void updateCoefficients() noexcept
    {
        coefficientsFrequency = frequency;
        coefficientsQuality = quality;
        coefficientsGain = gain;

        if (frequency != trigFrequency)
        {
            trigFrequency = frequency;
            const Double2 trig = sinCos(safeDivide(twoPi * frequency, sr));
            sinW0 = trig[0];
            cosW0 = trig[1];
        }

        // A gain of exactly 0 (only the reset state) would divide by zero: it leaves alpha A and
        // beta at 0, which makes the section transparent.
        const double a = std::sqrt(gain);
        const double alpha = safeDivide(sinW0 * 0.5, quality);
        const double beta = alpha * safeDivide(1.0, a);
        const double norm = safeDivide(1.0, 1.0 + beta);
        b0 = (1.0 + alpha * a) * norm;
        b1 = a1 = -2.0 * cosW0 * norm;
        b2 = (1.0 - alpha * a) * norm;
        a2 = (1.0 - beta) * norm;
    }

    // Targets depend only on X and Y, which are steady over long stretches.
    double targetsX = std::numeric_limits<double>::quiet_NaN();
    double targetsY = std::numeric_limits<double>::quiet_NaN();
    Targets targets;

    // Coefficients are redone only when a smoothed parameter moved, sin and cos only when the
    // frequency did.
    double coefficientsFrequency = std::numeric_limits<double>::quiet_NaN();
    double coefficientsQuality = 0.0, coefficientsGain = 0.0;
    double trigFrequency = std::numeric_limits<double>::quiet_NaN();
    double sinW0 = 0.0, cosW0 = 1.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

} // namespace Quorvane::PeakingSection
