#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::Resynth
{

constexpr int numHarmonics = 8;

/** Pole radius r and the coefficient a = 2 r cos(theta) of the resonator on harmonic k. */
struct Pole
{
    double r = 0.0, a = 0.0;
};

/** Harmonic k (1..8) of the fundamental with the relative width divisor K, omega = 2 pi / sample rate. */
Pole resonatorPole(int k, double fundamental, double widthDivisor, double omega) noexcept;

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

    struct Resonator
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    Resonator first[numHarmonics], second[numHarmonics];

    // The target fundamental of the last X seen (X itself is not smoothed before the exp).
    double targetOf = 0.0, target = 0.0;

    // The resonators' coefficients depend only on the smoothed fundamental and tone:
    // recomputed when either moved.
    double polesFundamental = -1.0, polesTone = -1.0;
    double radius[numHarmonics] {}, radiusSquared[numHarmonics] {}, gain[numHarmonics] {}, feedback[numHarmonics] {};

    bool hasMemory() const noexcept { return line.isValid(); }

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Resynth
