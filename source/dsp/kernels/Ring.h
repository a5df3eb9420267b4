#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Ring
{

/** RING: each channel multiplied by a cosine oscillator (X the pitch, 65.4 Hz to 3951 Hz),
    mixed in by Y. */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double mix = 0.0;          // Y smoothed over 60 ms
    uint32_t phase = 0;
    double phaseFactor = 0.0;  // 2^32 / sample rate
    CosineTable table;

    // The phase step of the last X seen: X is not smoothed, so a held X costs no exp.
    double stepOf = 0.0;
    uint32_t step = 0;

    HeldGlide<256> mixGlide; // the mix's glide towards a held Y, a chunk at a time

    bool hasMemory() const noexcept { return table.isValid(); }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Ring
