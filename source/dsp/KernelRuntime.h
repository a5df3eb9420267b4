#pragma once

// The small runtime every effect kernel is written against: the common state record,
// delay lines with their interpolated reads, the cosine table and oscillator, and the
// scalar operations with their guard rules. Everything here is double precision.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dsp/blocks/DelayLine.h"

namespace Quorvane
{

// Constants as the kernels write them: their outputs depend on these digits.
constexpr double twoPi = 6.2831853071796; // to 13 decimals, not to double precision
constexpr double middleC = 261.625977;    // Hz, MIDI note 60

//==============================================================================
inline double slideCoefficient(double ms, double sampleRate) noexcept
{
    const double samples = std::abs(ms * 0.001 * sampleRate);
    return 1.0 / (samples > 1.0 ? samples : 1.0);
}

/** The first part of every kernel State. Kernels add their histories, lines and tables,
    and provide reset() and process(in, out, n). Kernels that own delay lines hide lines(), so
    that a line without memory is never touched and every line can be made resident before the
    audio thread writes it; kernels with tables hide hasMemory(). */
struct KernelState
{
    static constexpr bool usesTempo = false;

    int errorCode = 0;
    double sampleRate = 44100.0; // set by the processor before reset()

    /** Set for one sample: every control glide lands on its target at once (a state restored
        before the audio started plays its own values from the first sample). */
    bool snapping = false;

    /** The per-sample coefficient of a control glide of the given length, 1 while snapping. */
    double slide(double ms) const noexcept { return snapping ? 1.0 : slideCoefficient(ms, sampleRate); }

    bool hasMemory() const noexcept { return true; }

    /** The kernel's delay lines; kernels with lines hide it. */
    std::array<Delay*, 0> lines() noexcept { return {}; }
};

/** True when every delay line of a kernel State has its memory and its tables theirs: only then
    is process() called. */
template <class State>
bool hasAllMemory(State& s) noexcept
{
    for (Delay* line : s.lines())
        if (! line->isValid())
            return false;
    return s.hasMemory();
}

//==============================================================================
/** Faults in every page of [p, p + bytes) as written, without changing a byte: afterwards
    neither reads nor writes there take a page fault. Safe while another thread reads and writes
    the same memory, so a background thread can prepare what the audio thread is using. */
void makeResident(void* p, size_t bytes) noexcept;

/** Maps every page of read-only data (a table in the program image) into the process. */
void makeReadResident(const void* p, size_t bytes) noexcept;

/** Maps the code and read-only data of the module this runtime is linked into and of the maths
    library: what an effect runs and reads the first time it is selected would otherwise be
    faulted in by the audio thread. About 6 MB, shared with every other user of the files. */
void makeProgramResident() noexcept;

//==============================================================================
/** 16384 entries of one cosine period, read by the 32-bit phase oscillators. Every table of the
    process reads one shared set of entries, written once by the first table made (effects are
    made with their processor, never on the audio thread) and read-only from then on. */
class CosineTable
{
public:
    static constexpr int numEntries = 16384;

    CosineTable();

    bool isValid() const noexcept { return samples != nullptr; }

    /** Linear interpolation between table entries; the fraction's divisor is 262143. */
    double value(uint32_t phase) const noexcept
    {
        const uint32_t i = phase >> 18;
        const double f = (double) (phase & 0x3FFFFu) / 262143.0;
        const double t0 = samples[i];
        return t0 + f * (samples[(i + 1) & (numEntries - 1)] - t0);
    }

    /** value() with the fraction taken by multiplying with 1/262143 instead of dividing: at most
        one rounding step apart in the fraction (below 1e-19 in the result), and no division in
        the oscillators' per-sample loops. */
    double fastValue(uint32_t phase) const noexcept
    {
        const uint32_t i = phase >> 18;
        const double f = (double) (phase & 0x3FFFFu) * (1.0 / 262143.0);
        const double t0 = samples[i];
        return t0 + f * (samples[(i + 1) & (numEntries - 1)] - t0);
    }

    const double* samples; // null when the entries could not be had
};

/** Phase step of a cosine oscillator for hz, with k = 2^32 / sampleRate. */
inline uint32_t phaseIncrement(double hz, double k) noexcept
{
    const double v = hz * k;
    if (! (std::abs(v) < 9.2e18))
        return 0;
    return (uint32_t) (uint64_t) (int64_t) v;
}

/** A phase given as a fraction of a period (1 wraps to 0). */
inline uint32_t phaseFromFraction(double q) noexcept
{
    return phaseIncrement(q, 4294967296.0);
}

//==============================================================================
// Scalar operations.

inline double flushDenormal(double v) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return ((bits >> 52) & 0x7FFu) <= 1u ? 0.0 : v;
}

/** flushDenormal in the form the compiler vectorises (the same values). */
inline double flushed(double v) noexcept { return std::abs(v) < 0x1p-1021 ? 0.0 : v; }

/** flushDenormal over n values, written so that the compiler vectorises it. */
inline void flushDenormals(double* v, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        v[i] = flushed(v[i]);
}

inline double safeDivide(double a, double b) noexcept
{
    return b == 0.0 ? 0.0 : a / b;
}

/** True when all n values are the same bits as the first: a control held over the block lets
    a kernel take a per-block shortcut. Compared as bits so that it vectorises; a mix of 0 and
    -0 counts as moving, and a held NaN as held (no smoother ever rests on it). */
inline bool isConstant(const double* x, int n) noexcept
{
    if (n <= 0)
        return true;
    uint64_t first;
    std::memcpy(&first, x, sizeof(first));
    uint64_t differs = 0;
    for (int i = 1; i < n; ++i)
    {
        uint64_t bits;
        std::memcpy(&bits, x + i, sizeof(bits));
        differs |= bits ^ first;
    }
    return differs == 0;
}

inline double clampValue(double v, double lo, double hi) noexcept
{
    return v <= lo ? lo : (v > hi ? hi : v);
}

/** One step of the one-pole smoother used for every control. */
inline double smooth(double y, double x, double coefficient) noexcept
{
    return flushDenormal(y + (x - y) * coefficient);
}

/** A smoothed value y whose input stays x no longer moves once one step leaves it where it is:
    from then on the per-sample smoothing can be skipped without changing a bit. */
inline bool isSettled(double y, double x, double coefficient) noexcept
{
    return smooth(y, x, coefficient) == y;
}

inline double curve(double v, double lo, double hi, double e) noexcept
{
    double p;
    if (e == 1.0)
        p = v;
    else if (e == 2.0)
        p = v * v;
    else if (e == 0.5)
        p = std::sqrt(v);
    else if (e == 1.5)
        p = v * std::sqrt(v); // within an ulp or two of pow, at a fraction of its cost
    else
        p = std::pow(v, e);

    if (! std::isfinite(p) || std::abs(p) >= 8.98846567431158e307) // 2^1023
        return lo;
    return lo + (hi - lo) * p;
}

inline double wrapUnit(double v) noexcept
{
    if (v >= 0.0 && v < 1.0)
        return v;
    const double t = std::trunc(v);
    return v - (v < 0.0 ? t - 1.0 : t);
}

inline double foldUnit(double v) noexcept
{
    if (v >= -1.0 && v <= 1.0)
        return v;
    double t = std::fmod(v + 1.0, 4.0);
    if (t < 0.0)
        t += 4.0;
    return t <= 2.0 ? t - 1.0 : 3.0 - t;
}

inline double noteToHz(double n) noexcept { return 440.0 * std::exp((n - 69.0) * 0.057762265); }
inline double dbToGain(double db) noexcept { return std::pow(10.0, db * 0.05); }
inline double sign(double v) noexcept { return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0); }
inline double roundHalfAway(double v) noexcept { return std::round(v); }

//==============================================================================
// Tempo.

/** Beat length in milliseconds for a tempo history value. */
inline double beatLengthMs(double tempo) noexcept
{
    return safeDivide(60000.0, clampValue(tempo, 1.0, 999.0));
}

/** Delay time in milliseconds of the shared tempo division table, index k = round(10 X + 1). */
inline double tempoDivisionMs(double k, double beatMs) noexcept
{
    if (k >= 11.0) return 4.0 * beatMs;
    if (k >= 10.0) return 2.0 * beatMs;
    if (k >= 9.0) return beatMs;
    if (k >= 8.0) return 0.75 * beatMs;
    if (k >= 7.0) return 0.5 * beatMs;
    if (k >= 6.0) return 0.375 * beatMs;
    if (k >= 5.0) return 0.25 * beatMs;
    if (k >= 4.0) return 0.125 * beatMs;
    if (k >= 3.0) return 0.0625 * beatMs;
    if (k >= 2.0) return 0.03125 * beatMs;
    if (k >= 1.0) return 0.015625 * beatMs;
    return 0.0;
}

/** Chunk length in milliseconds of the chunk looper's tempo table, index k = round(6 X + 1):
    the divisions of the delay table up to one beat. */
inline double chunkLengthMs(double k, double beatMs) noexcept
{
    if (k >= 7.0) return beatMs;
    if (k >= 6.0) return 0.5 * beatMs;
    return tempoDivisionMs(k, beatMs); // from a quarter beat down, the delay table's divisions
}

/** Delay in samples that X selects from the tempo division table: the delay target of the
    tempo-synced delays. */
inline double tempoDelaySamples(double x, double beatMs, double sampleRate) noexcept
{
    return sampleRate * 0.001 * tempoDivisionMs(roundHalfAway(curve(x, 1.0, 11.0, 1.0)), beatMs);
}

} // namespace Quorvane
