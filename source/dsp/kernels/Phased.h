#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Phased
{

/** PHASED: six first-order allpass sections per channel mixed with the dry signal, with
    the chain's previous output fed back through a tanh. X sets the allpass coefficient
    (there is no LFO), Y the feedback. */
struct State : KernelState
{
    static constexpr int numSections = 6;

    double tone = 0.0;  // X smoothed over 60 ms
    double depth = 0.0; // 0.97 sqrt(Y) smoothed over 60 ms
    double left[numSections] {};
    double right[numSections] {};
    double lastLeft = 0.0;
    double lastRight = 0.0;

    // The glides of both controls towards targets held over a block, in runs of 64 samples.
    HeldGlide<64> glide;

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Phased
