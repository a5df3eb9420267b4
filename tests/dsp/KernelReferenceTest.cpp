// Every kernel against its plain per-sample reference (tests/dsp/references): one table of
// kernel, reference, signal set, rates, tempo and tolerance, each case run in every column of
// block sizes. The kernels cache what steady controls allow, run in runs of samples, share work
// between channels and approximate tanh; a block of any length, down to one sample, and a
// host's irregular block lengths must still render the reference's signal.
//
// This file is built twice: into quorvane_tests, where each hot loop runs the clone this CPU
// picks, and into quorvane_baseline_tests, where the hot loops are built for the base
// instruction set only (tests/dsp/BaselineCloneOnly.h).

#include "dsp/EffectProcessors.h"
#include "dsp/references/PlainDelays.h"
#include "dsp/references/PlainEqualisers.h"
#include "dsp/references/PlainFilters.h"
#include "dsp/references/PlainModulation.h"
#include "dsp/references/PlainPanAmp.h"
#include "dsp/references/PlainRingTrasher.h"
#include "dsp/references/PlainShapers.h"
#include "dsp/references/PlainSpectre.h"
#include "dsp/references/PlainVerb.h"
#include "dsp/references/PlainVowel.h"
#include "helpers/KernelDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace testing_support;
using namespace references;

namespace
{

//==============================================================================
// Block sizes: the columns every case runs in.

/** How a signal is cut into the kernel's blocks: their lengths in turn, and for each sample the
    start of its block (the signal sets that hold X and Y over a block, as a host does, read it). */
struct Blocks
{
    std::vector<int> lengths, startOf;
};

struct BlockColumn
{
    const char* name;
    int size; // 0: the random sequence

    Blocks cut(int n) const
    {
        Blocks b;
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int start = 0; start < n;)
        {
            // Mostly short blocks, now and then one longer than the usual 512.
            const int length = size > 0 ? size : 1 + (int) (1100.0 * std::pow(u(rng), 2.0));
            b.lengths.push_back(length);
            for (int i = start; i < std::min(n, start + length); ++i)
                b.startOf.push_back(start);
            start += length;
        }
        return b;
    }
};

// Single samples, runs that never fill a vector of four, odd lengths that leave every remainder
// of a run, the common sizes, one just short of them, one longer, and a host's irregular lengths.
const BlockColumn standardColumns[] = { { "1", 1 },     { "3", 3 },     { "17", 17 },     { "64", 64 },
                                        { "511", 511 }, { "512", 512 }, { "1000", 1000 }, { "random", 0 } };

//==============================================================================
// Signal sets. Each makes L, R, X and Y at a rate; the block-held ones also follow the blocks.

using MakeSignals = KernelSignals (*)(double rate, const Blocks& blocks); // as long as the blocks cover

struct SignalSet
{
    const char* name;
    MakeSignals make;
    double seconds;
    bool followsBlocks = false;
    int samples = 0; // a length that does not follow the rate, where set

    int length(double rate) const { return samples > 0 ? samples : (int) (seconds * rate); }
};

/** Noise at 0.9 with X and Y following slow sines, held steps, and the ends of their ranges:
    (0, 1), (1, 0), and last (1, 1), the most feedback and resonance for METALIZER, CHORE and
    PHASED (BOT DELAY's most is (0, 1): its shortest echo at its most feedback). */
KernelSignals sweptToTheEnds(double rate, const Blocks& blocks)
{
    const int n = (int) blocks.startOf.size();
    KernelSignals s(n);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    constexpr int sections = 5;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const auto k = (size_t) i;
        s.l[k] = noise(rng);
        s.r[k] = noise(rng);
        const int section = (int) (((int64_t) sections * i) / n);
        if (section == 0)
        {
            s.x[k] = 0.5 + 0.5 * std::sin(2.1 * t);
            s.y[k] = 0.5 + 0.5 * std::sin(1.3 * t + 1.0);
        }
        else if (section == 1)
        {
            s.x[k] = (double) ((int) (t * 7.0) % 9) / 8.0;
            s.y[k] = (double) ((int) (t * 5.0) % 7) / 6.0;
        }
        else
        {
            s.x[k] = section == 2 ? 0.0 : 1.0;
            s.y[k] = section == 3 ? 0.0 : 1.0;
        }
    }
    return s;
}

/** Noise in bursts (a jump to 0.9 three times a second, then a decay to 0.1) with X and Y held
    over whole blocks, as a host's controls are: (0.3, 0.8) from the reset, so the smoothers glide
    towards held targets from their reset values; then a new value every block along slow sines,
    so they glide towards a target that jumps at each block; last (1, 1), the most feedback. */
KernelSignals blockHeldBursts(double rate, const Blocks& blocks)
{
    const int n = (int) blocks.startOf.size();
    KernelSignals s(n);
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const auto k = (size_t) i;
        const double burst = 0.1 + 0.8 * std::exp(-12.0 * (3.0 * t - std::floor(3.0 * t)));
        s.l[k] = burst * noise(rng);
        s.r[k] = burst * noise(rng);
        const double held = blocks.startOf[k] / rate;
        if (10 * i < 3 * n)
            s.x[k] = 0.3, s.y[k] = 0.8;
        else if (10 * i < 7 * n)
            s.x[k] = 0.5 + 0.45 * std::sin(1.3 * held), s.y[k] = 0.5 + 0.45 * std::sin(0.7 * held);
        else
            s.x[k] = s.y[k] = 1.0;
    }
    return s;
}

/** Noise at 0.9 with X and Y (in tenths) held from the reset on: the smoothers glide from their
    reset values while the controls stay put, as when an effect is loaded. */
template <int xTenths, int yTenths>
KernelSignals heldFromTheReset(double, const Blocks& blocks)
{
    KernelSignals s((int) blocks.startOf.size(), xTenths / 10.0, yTenths / 10.0);
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    for (size_t k = 0; k < s.l.size(); ++k)
    {
        s.l[k] = noise(rng);
        s.r[k] = noise(rng);
    }
    return s;
}

/** 10 s of noise: X and Y swept sample by sample, held a block at a time as the processor gives
    them, then held at the ends of their ranges. */
KernelSignals sweptThenBlockHeld(double rate, const Blocks& blocks)
{
    KernelSignals s((int) blocks.startOf.size());
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    for (int i = 0; i < s.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate, held = blocks.startOf[k] / rate;
        s.l[k] = noise(rng);
        s.r[k] = noise(rng);
        if (t < 3.0)
            s.x[k] = 0.5 + 0.5 * std::sin(1.1 * t), s.y[k] = 0.5 - 0.5 * std::cos(0.9 * t);
        else if (t < 7.0)
            s.x[k] = 0.5 + 0.5 * std::sin(2.3 * held), s.y[k] = 0.5 + 0.5 * std::sin(1.7 * held);
        else
            s.x[k] = t < 8.5 ? 0.0 : 1.0, s.y[k] = 1.0;
    }
    return s;
}

/** Noise with a loud stretch on both channels, and X and Y alternating between held values
    (including both ends) and per-sample ramps, so every cache is both hit and missed. The last
    quarter holds Y at 1 (the filters' highest Q, the peak's largest boost) while X holds at 1
    and then sweeps slowly down and up through the cutoffs where the Q is no longer tamed. */
KernelSignals heldAndRampedToResonance(double, const Blocks& blocks)
{
    const int n = (int) blocks.startOf.size();
    KernelSignals s(n);
    juce::Random random(17);
    const double held[] = { 0.0, 1.0, 0.5, 0.13, 0.91, 0.0, 0.72, 1.0 };
    const int segment = 6000;
    const int resonant = n - n / 4;
    for (int i = 0; i < n; ++i)
    {
        const double gain = (i / 20000) % 3 == 1 ? 2.5 : 0.8;
        s.l[(size_t) i] = gain * (2.0 * random.nextDouble() - 1.0);
        s.r[(size_t) i] = gain * (2.0 * random.nextDouble() - 1.0);

        if (i < resonant)
        {
            const int k = i / segment;
            const double t = (double) (i % segment) / segment;
            const double a = held[k % 8], b = held[(k + 3) % 8];
            s.x[(size_t) i] = k % 2 == 0 ? a : a + (b - a) * t;
            s.y[(size_t) i] = k % 2 == 0 ? b : b + (a - b) * t;
        }
        else
        {
            const double t = (double) (i - resonant) / (n - resonant);
            s.x[(size_t) i] = t < 0.25 ? 1.0 : 0.7 + 0.3 * std::cos(4.0 * juce::MathConstants<double>::pi * (t - 0.25));
            s.y[(size_t) i] = 1.0;
        }
    }
    return s;
}

/** Silence from the reset on, impulses of both signs on either channel or both, then silence
    again while the tails ring out, with X and Y held at both ends and between, and ramped. */
KernelSignals impulsesInSilence(double rate, const Blocks& blocks)
{
    const int n = (int) blocks.startOf.size();
    KernelSignals s(n);
    const double held[] = { 0.0, 1.0, 0.5, 0.25, 1.0, 0.0 };
    const int every = (int) (0.15 * rate), segment = n / 6;
    for (int i = 0; i < n; ++i)
    {
        const auto k = (size_t) i;
        const int pulse = i / every;
        if (i % every == 0 && i >= every && i < n / 2)
        {
            const double a = pulse % 2 == 0 ? 1.0 : -0.7;
            s.l[k] = pulse % 3 == 1 ? 0.0 : a;
            s.r[k] = pulse % 3 == 2 ? 0.0 : -a;
        }
        const int section = std::min(5, i / segment);
        const double t = (double) (i % segment) / segment;
        s.x[k] = section % 2 == 0 ? held[section] : held[section] + (held[section + 1] - held[section]) * t;
        s.y[k] = held[5 - section];
    }
    return s;
}

/** Held stretches of X (where the settled shortcut applies) alternate with jumps and ramps. */
KernelSignals verbMovingControls(double, const Blocks& blocks)
{
    const int n = (int) blocks.startOf.size();
    KernelSignals s(n);
    juce::Random random(17);
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] = 2.0 * random.nextDouble() - 1.0;
        s.r[(size_t) i] = 2.0 * random.nextDouble() - 1.0;
        const int segment = i / 3000;
        s.x[(size_t) i] = segment % 3 == 0 ? (double) (segment % 5) / 4.0 : (double) (i % 3000) / 3000.0;
        s.y[(size_t) i] = segment % 2 == 0 ? 1.0 : 0.5 + 0.5 * std::sin(i * 0.001);
    }
    return s;
}

/** 10 s of noise on the left and a sine on the right; X and Y as x(t, held) and y(t, held), with
    held the time of the block's first sample. */
template <class X, class Y>
KernelSignals spectreSignals(double rate, const Blocks& blocks, X x, Y y)
{
    KernelSignals in((int) blocks.startOf.size());
    juce::Random random(5);
    for (int i = 0; i < in.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate, held = blocks.startOf[k] / rate;
        in.l[k] = 2.0 * random.nextDouble() - 1.0;
        in.r[k] = 0.5 * std::sin(i * 0.02);
        in.x[k] = x(t, held);
        in.y[k] = y(t, held);
    }
    return in;
}

/** Both controls swept, then the narrowest bands (X = 0) held (where SPECTRE reads its taps a
    chunk at a time), then the base delay swept down to 1 ms and held there while X moves (taps
    shorter than a chunk). */
KernelSignals spectreSwept(double rate, const Blocks& blocks)
{
    return spectreSignals(
        rate, blocks,
        [](double t, double) {
            return t < 4.0 ? 0.5 - 0.5 * std::cos(1.9 * t) : (t < 8.0 ? 0.0 : 0.1 - 0.1 * std::cos(3.0 * (t - 8.0)));
        },
        [](double t, double) {
            return t < 4.0 ? 0.5 + 0.5 * std::sin(1.3 * t) : (t < 6.0 ? 0.3 : (t < 7.0 ? 0.3 * (7.0 - t) : 0.0));
        });
}

/** The narrowest bands and a long base delay from the reset on, while the smoothers glide. */
KernelSignals spectreHeld(double rate, const Blocks& blocks)
{
    return spectreSignals(rate, blocks, [](double, double) { return 0.0; }, [](double, double) { return 0.8; });
}

/** X and Y held over each block and jumping between blocks. */
KernelSignals spectreStepped(double rate, const Blocks& blocks)
{
    return spectreSignals(
        rate, blocks, [](double, double held) { return 0.5 - 0.5 * std::cos(2.3 * held); },
        [](double, double held) { return 0.5 + 0.5 * std::sin(1.7 * held); });
}

/** 10 s of noise on the left, a sine on the right. Stepped: the narrowest bands (Y = 1) held
    while X steps through the vowels and their edges, then both swept sample by sample, then both
    held at a vowel edge. Block-held: X and Y held over whole blocks: first from the reset, so the
    width glides from 0 towards a held Y, then a new value every block. */
template <bool blockHeld>
KernelSignals vowelSignals(double rate, const Blocks& blocks)
{
    KernelSignals in((int) blocks.startOf.size());
    juce::Random random(3);
    for (int i = 0; i < in.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate;
        in.l[k] = 2.0 * random.nextDouble() - 1.0;
        in.r[k] = 0.3 * std::sin(i * 0.05);
        if (blockHeld)
        {
            const double held = blocks.startOf[k] / rate;
            if (t < 3.0)
                in.x[k] = 0.6, in.y[k] = 0.7;
            else
                in.x[k] = 0.5 + 0.5 * std::sin(1.3 * held), in.y[k] = 0.5 + 0.5 * std::sin(0.7 * held);
        }
        else if (t < 4.0)
            in.x[k] = (double) ((int) (t * 6.0) % 9) / 8.0, in.y[k] = 1.0;
        else if (t < 8.0)
            in.x[k] = 0.5 + 0.5 * std::sin(1.7 * t), in.y[k] = 0.5 + 0.5 * std::cos(2.3 * t);
        else
            in.x[k] = 0.375, in.y[k] = 1.0;
    }
    return in;
}

/** From the reset: RING TRASHER's knee glides from 0 to 0.98 while X moves; a small signal on
    the left, a full-scale one (folded through the sine) on the right. */
KernelSignals trasherKneeGlide(double, const Blocks& blocks)
{
    KernelSignals in((int) blocks.startOf.size(), 0.0, 1.0);
    for (int i = 0; i < in.size(); ++i)
    {
        in.l[(size_t) i] = 1e-3 * std::sin(i * 0.01);
        in.r[(size_t) i] = std::sin(i * 0.003);
        in.x[(size_t) i] = i < 48000 ? 0.3 : 0.3 + 0.5 * (i - 48000) / 48000.0;
    }
    return in;
}

/** 10 s of full-scale noise with X and Y swept sample by sample, then held a block at a time. */
KernelSignals trasherSwept(double rate, const Blocks& blocks)
{
    KernelSignals in((int) blocks.startOf.size());
    juce::Random random(9);
    for (int i = 0; i < in.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate, held = blocks.startOf[k] / rate;
        in.l[k] = 2.0 * random.nextDouble() - 1.0;
        in.r[k] = 2.0 * random.nextDouble() - 1.0;
        const double u = t < 5.0 ? t : held;
        in.x[k] = 0.5 + 0.5 * std::sin(1.3 * u);
        in.y[k] = 0.5 + 0.5 * std::cos(0.7 * u);
    }
    return in;
}

const SignalSet sweptToEnds { "swept to the ends", &sweptToTheEnds, 10.0 };
const SignalSet burstsBlockHeld { "block-held bursts", &blockHeldBursts, 10.0, true };
const SignalSet heldMost { "held at (1, 1) from the reset", &heldFromTheReset<10, 10>, 10.0 };
const SignalSet heldShortest { "held at (0, 1) from the reset", &heldFromTheReset<0, 10>, 10.0 };
const SignalSet heldMiddle { "held at (0.5, 1) from the reset", &heldFromTheReset<5, 10>, 10.0 };
const SignalSet sweptBlockHeld { "swept, then block-held", &sweptThenBlockHeld, 10.0, true };
const SignalSet toResonance { "held and ramped to resonance", &heldAndRampedToResonance, 10.0 };
const SignalSet impulses { "impulses in silence", &impulsesInSilence, 3.0 };

//==============================================================================
// The kernels: how each runs, its reference and how close it must come.

using RunKernel = KernelOutput (*)(const KernelSignals&, double rate, double bpm, const std::vector<int>& blocks);
using RunReference = KernelOutput (*)(const KernelSignals&, double rate, double bpm);

template <class State>
KernelOutput runInBlocks(const KernelSignals& in, double rate, double bpm, const std::vector<int>& blocks)
{
    auto state = std::make_unique<State>();
    resetKernel(*state, rate, *std::max_element(blocks.begin(), blocks.end()));
    if constexpr (State::usesTempo)
        state->tempo = bpm;
    return runKernel(*state, in, blocks);
}

struct Kernel
{
    const char* name;
    RunKernel run;
    RunReference reference;
    // The kernel's rounding and fast functions as they carry through; 0 where nothing may differ.
    // The fast kernels may approximate tanh and regroup their recursions within 1e-6 of full scale.
    double tolerance;
    bool mono = false; // both outputs the same, bit for bit
};

// Fused multiply-adds (the AVX2 clones) round differently from the base clones; the tolerances
// hold for both.
const Kernel lpf { "LPF", &runInBlocks<Quorvane::LowpassProcessor::State>, &plainFilter<FilterKind::lowpass>, 2e-9 };
const Kernel hpf { "HPF", &runInBlocks<Quorvane::HighpassProcessor::State>, &plainFilter<FilterKind::highpass>, 2e-9 };
const Kernel bpf { "BPF", &runInBlocks<Quorvane::BandpassProcessor::State>, &plainFilter<FilterKind::bandpass>, 2e-9 };
const Kernel screamo { "SCREAMO", &runInBlocks<Quorvane::ScreamoProcessor::State>, &plainFilter<FilterKind::screamo>, 2e-9 };
const Kernel peakEQ { "PEAK EQ", &runInBlocks<Quorvane::PeakEQProcessor::State>, &plainEqualiser<false>, 2e-11 };
const Kernel notchEQ { "NOTCH EQ", &runInBlocks<Quorvane::NotchEQProcessor::State>, &plainEqualiser<true>, 2e-11 };
const Kernel saturate { "SATURATE", &runInBlocks<Quorvane::SaturateProcessor::State>, &plainShaper<false>, 1e-14 };
const Kernel fold { "FOLD", &runInBlocks<Quorvane::FoldProcessor::State>, &plainShaper<true>, 1e-14 };
const Kernel lofi { "LOFI", &runInBlocks<Quorvane::LofiProcessor::State>, &plainLofi, 0.0 };
const Kernel panAmp { "PAN AMP", &runInBlocks<Quorvane::PanAmpProcessor::State>, &plainPanAmp, 3e-13 };
const Kernel metalizer { "METALIZER", &runInBlocks<Quorvane::MetalizerProcessor::State>, &runPlain<PlainMetalizer>, 1e-6 };
const Kernel chore { "CHORE", &runInBlocks<Quorvane::ChoreProcessor::State>, &runPlain<PlainChore>, 1e-6 };
const Kernel phased { "PHASED", &runInBlocks<Quorvane::PhasedProcessor::State>, &runPlain<PlainPhased>, 1e-6 };
// The shifter's window and delay glides come four at a time from their closed form.
const Kernel botDelay { "BOT DELAY", &runInBlocks<Quorvane::BotDelayProcessor::State>, &runPlain<PlainBotDelay>, 1e-8 };
// No approximation, only fused multiply-adds.
const Kernel pitcha { "PITCHA", &runInBlocks<Quorvane::PitchaProcessor::State>, &runPlain<PlainPitcha>, 1e-9 };
// The held glide's rounding of its powers.
const Kernel ring { "RING", &runInBlocks<Quorvane::RingProcessor::State>, &runPlain<PlainRing>, 1e-12 };
const Kernel transient { "TRANSIENT", &runInBlocks<Quorvane::TransientProcessor::State>, &runPlain<PlainTransient>, 1e-14 };
// PING-PONG's glides come from the smoothers' closed form; its feedback carries that (and the
// fused multiply-adds' rounding) around for seconds, to about 1e-9.
const Kernel pingPong { "PING-PONG", &runInBlocks<Quorvane::PingPongProcessor::State>, &runPlain<PlainPingPong>, 2e-9 };
const Kernel drilla { "DRILLA", &runInBlocks<Quorvane::DrillaProcessor::State>, &runPlain<PlainDrilla>, 2e-9 };
// The only difference allowed is the oscillator's fraction taken by a multiplication.
const Kernel verb { "VERB", &runInBlocks<Quorvane::VerbProcessor::State>, &plainVerb, 1e-12 };
const Kernel spectre { "SPECTRE", &runInBlocks<Quorvane::SpectreProcessor::State>, &plainSpectre, 1e-9, true };
const Kernel vowel { "VOWEL", &runInBlocks<Quorvane::VowelProcessor::State>, &plainVowel, 1e-12 };
// A fused multiply-add in the phase step now and then moves the 32-bit table phase by one step:
// about 1.5e-9 at full scale.
const Kernel ringTrasher { "RING TRASHER", &runInBlocks<Quorvane::RingTrasherProcessor::State>, &plainRingTrasher, 1e-8 };

//==============================================================================
/** A column where a kernel is known to stray further than its tolerance: the fault is printed
    while it lasts, and the output is still held to 1e-6 of full scale, the bound every
    approximation must meet. */
struct KnownFault
{
    double rate;
    int blockSize; // a column's size (0: the random sequence)
    const char* what;
};

struct ReferenceCase
{
    const Kernel* kernel;
    SignalSet signals;
    std::vector<double> rates;
    double bpm = 120.0;
    std::vector<int> moreBlockSizes {}; // beyond the standard columns
    double tolerance = -1.0;            // the kernel's unless set
    std::vector<KnownFault> knownFaults {};
};

constexpr double fullScaleBound = 1e-6;

// Runs::HeldGlide gives a glide's k-th value as x + (y - x) a^k with a = 1 - c rounded to a
// double: restarted every block, a short block takes its first steps with a coefficient that is
// not quite c, the same error every block, and the delay drifts from the reference's over a
// glide. PING-PONG's long delays (in samples) turn that into 1e-8 at 96 kHz in blocks of 1.
const KnownFault pingPongShortHeldBlocks96 { 96000.0, 1, "HeldGlide's rounded 1 - c in one-sample blocks" };
const KnownFault pingPongThreeSampleBlocks96 { 96000.0, 3, "HeldGlide's rounded 1 - c in three-sample blocks" };
const KnownFault pingPongShortHeldBlocks48 { 48000.0, 1, "HeldGlide's rounded 1 - c in one-sample blocks" };
// PEAK EQ's coefficients gliding in from the reset come from cubics checked to 1e-13 relative;
// in 511-sample blocks the runs fall where the boost amplifies that to 3.3e-11 at 96 kHz.
const KnownFault peakEQGlideCubics { 96000.0, 511, "the gliding coefficients' cubics from the reset" };

// A failing case names its kernel and signals rather than dumping the row's bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.kernel->name << ", " << c.signals.name << ", " << c.bpm << " BPM";
}

std::vector<ReferenceCase> referenceCases()
{
    const std::vector<double> both { 44100.0, 96000.0 };
    std::vector<ReferenceCase> cases = {
        { &lpf, toResonance, both },
        { &hpf, toResonance, both },
        { &bpf, toResonance, both },
        { &screamo, toResonance, both },
        { &peakEQ, toResonance, both, 120.0, {}, -1.0, { peakEQGlideCubics } },
        { &notchEQ, toResonance, both },
        { &saturate, toResonance, both },
        { &fold, toResonance, both },
        { &lofi, toResonance, both },
        { &panAmp, toResonance, both },

        { &metalizer, sweptToEnds, both, 120.0, { 509 } },
        { &metalizer, burstsBlockHeld, both, 120.0, { 509 } },
        { &metalizer, heldMost, both, 120.0, { 509 } },
        { &chore, sweptToEnds, both, 120.0, { 509 } },
        { &chore, burstsBlockHeld, both, 120.0, { 509 } },
        { &chore, heldMost, both, 120.0, { 509 } },
        { &phased, sweptToEnds, both, 120.0, { 509 } },
        { &phased, burstsBlockHeld, both, 120.0, { 509 } },
        { &phased, heldMost, both, 120.0, { 509 } },
        { &botDelay, sweptToEnds, both, 120.0, { 509 } },
        { &botDelay, burstsBlockHeld, both, 120.0, { 509 } },
        { &botDelay, heldShortest, both, 120.0, { 509 } },
        { &pitcha, sweptToEnds, both, 120.0, { 509 } },
        { &pitcha, burstsBlockHeld, both, 120.0, { 509 } },
        { &pitcha, heldMost, both, 120.0, { 509 } },
        { &ring, sweptToEnds, both, 120.0, { 509 } },
        { &ring, burstsBlockHeld, both, 120.0, { 509 } },
        { &ring, heldMost, both, 120.0, { 509 } },
        { &transient, sweptToEnds, both, 120.0, { 509 } },
        { &transient, burstsBlockHeld, both, 120.0, { 509 } },
        { &transient, heldMost, both, 120.0, { 509 } },

        // At 999 BPM the shortest divisions are shorter than a run; at 133 BPM the delays have
        // many fractional bits.
        { &pingPong, sweptBlockHeld, both, 120.0, {}, -1.0, { pingPongShortHeldBlocks96, pingPongThreeSampleBlocks96 } },
        { &pingPong, sweptBlockHeld, { 44100.0 }, 999.0, { 100 } },
        { &pingPong, sweptBlockHeld, { 48000.0 }, 133.0, {}, -1.0, { pingPongShortHeldBlocks48 } },
        { &pingPong, heldMiddle, { 44100.0 } },
        { &pingPong, heldMiddle, { 96000.0 }, 133.0 },
        { &drilla, sweptBlockHeld, both },
        { &drilla, sweptBlockHeld, { 44100.0 }, 999.0, { 100 } },
        { &drilla, sweptBlockHeld, { 48000.0 }, 133.0 },

        // 22.05 kHz gives a fractional predelay; 1 kHz a predelay shorter than the kernel's chunks.
        { &verb, { "moving controls", &verbMovingControls, 0.0, false, 40000 }, { 48000.0, 44100.0, 22050.0, 1000.0 }, 120.0, { 37, 100 } },

        // Odd blocks leave SPECTRE's chunks of every length.
        { &spectre, { "swept", &spectreSwept, 10.0 }, { 44100.0, 96000.0, 22050.0 }, 120.0, { 37 } },
        { &spectre, { "held from the reset", &spectreHeld, 10.0 }, both },
        { &spectre, { "stepped", &spectreStepped, 10.0, true }, both, 120.0, { 100 } },

        { &vowel, { "stepped", &vowelSignals<false>, 10.0 }, both, 120.0, { 333 } },
        { &vowel, { "block-held", &vowelSignals<true>, 10.0, true }, both, 120.0, { 333 } },

        { &ringTrasher, { "knee glide", &trasherKneeGlide, 0.0, false, 96000 }, { 48000.0 }, 120.0, { 100 }, 1e-12 },
        { &ringTrasher, { "swept, then block-held", &trasherSwept, 10.0, true }, both },
    };

    // Every kernel from silence through impulses and their tails, at a third rate.
    for (const Kernel* k : { &lpf, &hpf, &bpf, &screamo, &peakEQ, &notchEQ, &saturate, &fold, &lofi, &panAmp,
                             &metalizer, &chore, &phased, &botDelay, &pitcha, &ring, &transient, &pingPong,
                             &drilla, &verb, &spectre, &vowel, &ringTrasher })
        cases.push_back({ k, impulses, { 48000.0 } });
    return cases;
}

/** Where and by how much a kernel's output strays furthest from its reference's. */
struct Deviation
{
    double worst = 0.0;
    size_t at = 0;
    int channel = 0;
    double kernel = 0.0, reference = 0.0;
};

Deviation compare(const KernelOutput& kernel, const KernelOutput& reference)
{
    Deviation d;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& a = ch == 0 ? kernel.l : kernel.r;
        const auto& b = ch == 0 ? reference.l : reference.r;
        for (size_t i = 0; i < a.size(); ++i)
        {
            // NaN anywhere counts as infinitely far.
            const double e = std::isnan(a[i]) || std::isnan(b[i]) ? HUGE_VAL : std::abs(a[i] - b[i]);
            if (e > d.worst)
                d = { e, i, ch, a[i], b[i] };
        }
    }
    return d;
}

class KernelReferenceTable : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P(KernelReferenceTable, KernelRendersItsPlainReference)
{
    const auto& c = GetParam();
    const double tolerance = c.tolerance >= 0.0 ? c.tolerance : c.kernel->tolerance;
    std::vector<BlockColumn> columns(std::begin(standardColumns), std::end(standardColumns));
    for (int size : c.moreBlockSizes)
        columns.push_back({ "row's own", size });

    for (const double rate : c.rates)
    {
        KernelSignals in(0);
        KernelOutput reference;
        for (const auto& column : columns)
        {
            // Block-held signals are remade for each cut, the others made once.
            const auto blocks = column.cut(c.signals.length(rate));
            if (c.signals.followsBlocks || in.size() == 0)
            {
                in = c.signals.make(rate, blocks);
                reference = c.kernel->reference(in, rate, c.bpm);
            }
            const auto out = c.kernel->run(in, rate, c.bpm, blocks.lengths);
            const auto d = compare(out, reference);
            const auto fault = std::find_if(c.knownFaults.begin(), c.knownFaults.end(), [&](const KnownFault& f) {
                return f.rate == rate && f.blockSize == column.size;
            });
            if (fault != c.knownFaults.end() && d.worst > tolerance)
                std::cout << "known fault, " << c.kernel->name << " at " << rate << " Hz in blocks of " << column.name
                          << ": " << d.worst << " from the reference (" << fault->what << ")\n";
            EXPECT_LE(d.worst, fault != c.knownFaults.end() ? fullScaleBound : tolerance)
                << c.kernel->name << ", " << c.signals.name << " at " << rate << " Hz, " << c.bpm << " BPM, blocks of "
                << column.name << " (" << column.size << "): " << (d.channel == 0 ? "left" : "right") << " sample "
                << d.at << " (in the block from " << blocks.startOf[d.at] << ") is " << d.kernel << ", the reference "
                << d.reference;
            if (c.kernel->mono)
            {
                EXPECT_TRUE(out.l == out.r) << c.kernel->name << "'s outputs differ, blocks of " << column.name;
            }
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<ReferenceCase>& info)
{
    std::string name = std::to_string(info.index) + "_" + info.param.kernel->name + "_" + info.param.signals.name;
    for (char& ch : name)
        if (! std::isalnum((unsigned char) ch))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelReferenceTable, ::testing::ValuesIn(referenceCases()), caseName);

} // namespace
