#pragma once

#include <cmath>

namespace Quorvane
{

/** The stereo DC blocker at the end of the chain: y[n] = R y[n-1] + x[n] - x[n-1] per channel,
    with R = 1 - 126 / rate (a corner near 20 Hz), kept within [0, 1) at any rate: below 126 Hz
    the pole would leave the unit circle, and R = 0 is a plain difference.

    It runs in the equivalent form y = x - z, z[n] = R z[n-1] + (1 - R) x[n-1]: z is the
    signal's own low end. The recursion is computed eight samples at a time, in single
    precision apart from the estimate carried from one eight to the next (see DCFilter.cpp);
    stereo takes both channels in one 256-bit register where the CPU has AVX2 and FMA.
    Measured against the exact formula in double over 10 s of full-scale noise, with and
    without a DC offset of half full scale, at 44.1, 96 and 192 kHz: within 1.3e-7, and 6.4e-8
    without the offset, which is the output's own rounding to float (the plain recursion in
    single precision was 0.7e-6 to 2.6e-6 off). */
struct DCFilter
{
    float R = 0.0f;
    float powers[8] {}; // R^1 .. R^8 in single precision, for the blocked recursion
    double eighthPower = 0.0; // R^8
    float x1[2] {}; // last input
    double z1[2] {}; // last low-end estimate: the last output was x1 - z1

    /** Stereo runs both channels in one 256-bit register where the CPU has AVX2 and FMA (set at
        load; tests turn it off to check the path other machines take). */
    static bool stereoInWideRegisters;

    void prepare(double sampleRate) noexcept;

    /** Filters one or two channels in place. A state that an effect upstream has made non-finite
        is cleared at the end of the block, so that one bad block cannot silence the rest. */
    void process(float* const* channels, int numChannels, int n) noexcept;
};

} // namespace Quorvane
