#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Drilla
{

/** DRILLA: cuts the input into chunks of a tempo division and replays the first chunk of
    each group several times. X sets the chunk length and, inversely, the repeats (4 to
    16); Y the blend with the dry signal. */
struct State : KernelState
{
    static constexpr bool usesTempo = true;

    double tempo = 120.0;
    double mix = 0.0;         // Y smoothed over 60 ms
    double sampleCount = 0.0; // since the last chunk boundary, with fractional carry
    double chunkIndex = 0.0;  // since the start of the group, with fractional carry
    double restart = 0.0;     // 1 when the count restarts at the next sample
    Delay leftLine;
    Delay rightLine;
    using Glide = HeldGlide<64>;
    Glide glide; // the mix's glide towards a held Y

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 2> lines() noexcept { return { &leftLine, &rightLine }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Drilla
