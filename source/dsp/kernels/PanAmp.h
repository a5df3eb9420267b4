#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"

namespace Quorvane::PanAmp
{

/** PAN AMP: X is a balance control (it only attenuates one side), Y the level. */
struct State : KernelState
{
    double pan = 0.0;   // X smoothed over 60 ms
    double level = 0.0; // Y smoothed over 60 ms

    // The level curve at a level, recomputed only when the smoothed level moved.
    double curvedLevel = 0.0;
    double amplitude = 0.0;

    static constexpr int glideLength = 64;
    using Glide = HeldGlide<glideLength>;
    Glide glide;       // the smoothers' closed form while the controls are held
    GlideRun curveRun; // the level curve along such a glide

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::PanAmp
