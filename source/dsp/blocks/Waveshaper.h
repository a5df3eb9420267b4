#pragma once

// SATURATE and FOLD: a shaper driven by X works on the mono sum of the input, and Y blends
// its output into each channel. Two consecutive samples share one call of the shaper.

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/SimdMath.h"
#include "dsp/blocks/Tanh.h"

#include <limits>

namespace Quorvane::Waveshaper
{

/** Design supplies mixMs, driveMs, static double driveTarget(double x) and
    static Double2 shape(Double2 nonNegative). */
template <class Design>
struct ShaperState : KernelState
{
    double mix = 0.0;   // Y smoothed over Design::mixMs
    double drive = 0.0; // drive target smoothed over Design::driveMs

    void reset() noexcept
    {
        mix = drive = 0.0;
        targetX = std::numeric_limits<double>::quiet_NaN();
    }

    /** Each kernel specialises this in its own file, built per CPU (see HotLoop.h). */
    void process(const double* const* in, double* const* out, int n) noexcept;

    void run(const double* const* in, double* const* out, int n) noexcept
    {
        const double cMix = slide(Design::mixMs);
        const double cDrive = slide(Design::driveMs);

        // The smoothers run per sample; the shaper takes the two samples of a pair at once.
        // Histories in locals: the output pointers could alias the members.
        double mixed = mix, driving = drive;
        double mixes[2], driven[2], mono[2];
        const auto prepare = [&](int i, int lane) noexcept
        {
            mixed = smooth(mixed, in[3][i], cMix);
            const double x = in[2][i];
            if (x != targetX)
            {
                targetX = x;
                target = Design::driveTarget(x);
            }
            driving = smooth(driving, target, cDrive);
            mixes[lane] = mixed;
            driven[lane] = driving;
            mono[lane] = 0.5 * (in[0][i] + in[1][i]);
        };
        const auto finish = [&](int i, int lane, double s) noexcept
        {
            out[0][i] = in[0][i] + (s - in[0][i]) * mixes[lane];
            out[1][i] = in[1][i] + (s - in[1][i]) * mixes[lane];
        };

        int i = 0;
        for (; i + 1 < n; i += 2)
        {
            prepare(i, 0);
            prepare(i + 1, 1);
            const Double2 m { mono[0], mono[1] };
            const Double2 s = signPair(m) * Design::shape(absPair(m) * Double2 { driven[0], driven[1] });
            finish(i, 0, s[0]);
            finish(i + 1, 1, s[1]);
        }
        if (i < n)
        {
            prepare(i, 0);
            const Double2 m = splat(mono[0]);
            finish(i, 0, (signPair(m) * Design::shape(absPair(m) * splat(driven[0])))[0]);
        }
        mix = mixed;
        drive = driving;
    }

private:
    double targetX = std::numeric_limits<double>::quiet_NaN(); // the drive target's X
    double target = 0.0;
};

} // namespace Quorvane::Waveshaper
