#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Spectre
{

constexpr int numHarmonics = 8;

/** SPECTRE: the mono input goes into one line; eight taps at 1..8 times a base delay each feed
    two resonators in series tuned to harmonic k of a fundamental; the sum is driven into tanh
    and sent to both outputs. X sets the fundamental (and, inversely, sharpness and drive),
    Y the base delay. Fully wet. */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double tone = 0.0;        // X smoothed over 20 ms
    double fundamental = 0.0; // Hz, smoothed over 20 ms
    double baseDelay = 0.0;   // samples, smoothed over 20 ms
    Delay line;

    // The two resonators of every harmonic, as arrays over the harmonics (index k - 1):
    // previous inputs x1, x2 and outputs y1, y2 of the first, and the same of the second
    // (whose inputs are the first one's outputs). Stored at the end of every chunk.
    struct Resonators
    {
        double x1[numHarmonics], x2[numHarmonics], y1[numHarmonics], y2[numHarmonics];
    };
    Resonators first {}, second {};

    // The target fundamental of the last X seen (X itself is not smoothed before the exp).
    double targetOf = 0.0, target = 0.0;

    // Per harmonic, the pole radius r and a = 2 r cos(theta) of the last sample processed.
    double radius[numHarmonics] {}, feedback[numHarmonics] {};

    // The smoothers' closed form for chunks of held controls, for the coefficient it was made for.
    HeldGlide<64> glide { 0.0 };
    double glideCoefficient = 0.0;

    /** The delay lines, for the frame to check and make resident. */
    std::array<Delay*, 1> lines() noexcept { return { &line }; }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Spectre
