#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::Verb
{

/** VERB: a figure-of-eight plate reverberator. A 10 ms predelay, a one-pole input filter and
    four allpass diffusers feed a tank of two cross-coupled halves (modulated allpass, long
    delay, damping, allpass, long delay); the outputs are sums and differences of fourteen taps.
    X sets the decay, Y the wet/dry mix. All lines but the predelay have fixed lengths in samples. */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double decay = 0.0; // decay gain, smoothed over 60 ms
    double mix = 0.0;   // Y smoothed over 60 ms
    double inputFilter = 0.0;
    double dampingA = 0.0, dampingB = 0.0;
    uint32_t phaseA = 0, phaseB = 0; // the two cosine LFOs
    double phaseFactor = 0.0;        // 2^32 / sample rate, shared by both LFOs
    CosineTable table;

    Delay predelay;
    Delay diffuser1, diffuser2, diffuser3, diffuser4;
    Delay a1, a2, a3, a4;
    Delay b1, b2, b3, b4;

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 13> lines() noexcept { return { &predelay, &diffuser1, &diffuser2, &diffuser3, &diffuser4, &a1, &a2, &a3, &a4, &b1, &b2, &b3, &b4 }; }
    bool hasMemory() const noexcept { return table.isValid(); }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Verb
