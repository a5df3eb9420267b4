#pragma once

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/Glide.h"

namespace Quorvane::Vowel
{

constexpr int numVowels = 5;
constexpr int numFormants = 3;

/** Formant frequencies in Hz of vowels 1..5 (row v - 1). */
extern const double formantTable[numVowels][numFormants];

/** Band-pass biquad with a peak gain of 0 dB (the a0-normalised coefficients). */
struct Coefficients
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** sin and cos of a formant's normalised frequency w0, which depend only on the sample rate. */
struct Tuning
{
    double sinW0 = 0.0, cosW0 = 1.0;
};

Tuning tuningFor(double frequency, double sampleRate) noexcept;
Coefficients bandPass(const Tuning& tuning, double q) noexcept;

/** The vowel X selects: round(4 X + 1), half away from zero, clamped to 1..5. */
int vowelForX(double x) noexcept;

/** VOWEL: three parallel band-passes per channel on the formants of the vowel X selects,
    summed, amplified and saturated; Y narrows the bands and raises the gain. Fully wet. */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double width = 0.0; // Y smoothed over 60 ms
    HeldGlide<64> widthGlide; // its glide towards a held Y, a run at a time

    // Per formant, the biquad's previous inputs and outputs, left and right side by side
    // (the coefficients are the same for both channels).
    struct Biquad
    {
        double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };
    Biquad biquads[numFormants];

    Tuning tunings[numVowels][numFormants]; // set at reset

    // Coefficients depend only on the vowel and the smoothed width: recomputed when either moved.
    int coefficientsVowel = 0;
    double coefficientsWidth = -1.0;
    Coefficients coefficients[numFormants];
    double gain = 1.0;

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

} // namespace Quorvane::Vowel
