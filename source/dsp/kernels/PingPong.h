#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::PingPong
{

/** PING-PONG: the mono input enters the left line, each line's echo feeds the other
    through two one-pole stages and a fold, so echoes alternate left, right, left.
    X picks the tempo division, Y the wet level and the feedback. */
struct State : KernelState
{
    static constexpr bool usesTempo = true;

    double tempo = 120.0;
    double depth = 0.0;     // Y smoothed over 60 ms
    double delayTime = 0.0; // samples, smoothed over 60 ms
    Delay leftLine;
    Delay rightLine;
    double l1 = 0.0, l2 = 0.0; // feedback filter into the left line
    double r1 = 0.0, r2 = 0.0; // feedback filter into the right line

    // The glides of depth and delay time towards targets held over a block, in runs of 64
    // samples; its powers are worked out once per smoothing coefficient.
    HeldGlide<64> glide;

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 2> lines() noexcept { return { &leftLine, &rightLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::PingPong
