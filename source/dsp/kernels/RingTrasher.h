#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::RingTrasher
{

/** RING TRASHER: each channel driven through sin(20 x) and multiplied by the cosine of a
    phase-distorted phasor whose knee glides to 0.98 after a reset; Y mixes it in. */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double mix = 0.0;         // Y smoothed over 60 ms
    double phase = 0.0;       // phasor in [0, 1)
    double knee = 0.0;        // 0.98 smoothed over 60 ms
    double inverseRate = 0.0; // 1 / sample rate
    CosineTable table;

    // Frequency of the last X seen: X is not smoothed, so a held X costs no exp.
    double hzOf = 0.0;
    double hz = 0.0;

    bool hasMemory() const noexcept { return table.isValid(); }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

/** The distorted phase: rises 0..1 over the first fraction m of the period, falls back over the rest. */
inline double distortPhase(double phase, double m) noexcept
{
    if (phase < m)
        return safeDivide(phase, m);
    if (m != 1.0)
        return 1.0 - (phase - m) / (1.0 - m);
    return phase;
}

} // namespace Quorvane::RingTrasher
