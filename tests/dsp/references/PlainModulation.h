/*
 * Three reference processors, each a struct holding its sample rate and running state, step a
 * stereo pair in channels 0 and 1 sample by sample under two control channels, 2 and 3, and write
 * out[0] and out[1]. PlainPhased runs each channel through a six-stage allpass chain with tanh
 * feedback from that chain's previous output. PlainRing multiplies the input by a table carrier
 * whose phase wraps through a 32-bit counter. PlainTransient opens a decaying gain on a rising
 * edge of a detected envelope jump. State carries across run calls, so one object must see
 * consecutive blocks in order.
 */
#pragma once

// PHASED, RING and TRANSIENT as they read, one sample at a time with the library's tanh and pow.

#include "dsp/KernelRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace references
{
using namespace Quorvane;

struct PlainPhased
{
    // w holds the six allpass states per channel, and last holds each chain's previous output for
    // feedback; tone and depth are glided controls that start at 0.
    double sr, tone = 0, depth = 0, w[2][6] {}, last[2] {};
    explicit PlainPhased(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        // One glide coefficient per run call serves both tone and depth.
        const double c = slideCoefficient(60.0, sr);
        for (int i = 0; i < n; ++i)
        {
            tone = flushDenormal(tone + (in[2][i] - tone) * c);
            // Sets the allpass coefficient from tone: tone 0 or below gives 0.88, tone 0.5 gives
            // 0.93, and std::min caps it at 0.98 for tone 1 or more.
            const double a = tone <= 0 ? 0.88 : 0.88 + 0.1 * std::min(tone, 1.0);
            depth = flushDenormal(depth + (curve(in[3][i], 0, 0.97, 0.5) - depth) * c);
            // Feedback depth is held inside 0 to 1 whatever the glide overshoots.
            const double e = clampValue(depth, 0, 1);
            for (int ch = 0; ch < 2; ++ch)
            {
                // tanh bounds the fed-back term to ±e however large the previous chain output
                // grew.
                double u = in[ch][i] + e * std::tanh(last[ch]);
                for (double& state : w[ch])
                {
                    // First-order allpass stage: the output uses the old state before the state is
                    // replaced, so swapping these lines would change the response.
                    const double next = u + a * state;
                    u = state - a * next;
                    state = flushDenormal(next);
                }
                last[ch] = flushDenormal(u);
                // Equal parts dry input and chain output; the chain output alone goes back as
                // feedback through last.
                out[ch][i] = 0.5 * (in[ch][i] + u);
            }
        }
    }
};

struct PlainRing
{
    double sr, mix = 0;
    // Unsigned 32-bit phase wraps modulo 2^32 by itself, so one full carrier cycle is 2^32 phase
    // units.
    uint32_t phase = 0;
    CosineTable table;
    explicit PlainRing(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(60.0, sr);
        for (int i = 0; i < n; ++i)
        {
            mix = flushDenormal(mix + (in[3][i] - mix) * c);
            // The carrier is read before the phase steps, so the first sample uses phase 0.
            const double carrier = table.value(phase);
            // 2^32 / sr is phase units per second divided by the rate, turning the note frequency
            // into an increment per sample.
            phase += phaseIncrement(noteToHz(curve(in[2][i], 36, 107, 1)), 4294967296.0 / sr);
            // Crossfade between dry and ring-modulated: mix 0 leaves the input, mix 1 gives
            // carrier times input.
            for (int ch = 0; ch < 2; ++ch)
                out[ch][i] = in[ch][i] + (carrier * in[ch][i] - in[ch][i]) * mix;
        }
    }
};

struct PlainTransient
{
    // env follows the mono level, last is the previous envelope value, detecting and wasEdge are
    // 0/1 flags from the previous sample, open is 2 while a gain ramp runs and 0 otherwise, and
    // count counts samples into the ramp.
    double sr, env = 0, last = 0, detecting = 0, wasEdge = 0, open = 0, count = 0;
    explicit PlainTransient(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        // Release coefficient spreads over a quarter second: at 44100 Hz, r = 1/11025; std::max
        // keeps r at or below 1 for rates under 4.
        const double r = 1.0 / std::max(1.0, sr * 0.25);
        for (int i = 0; i < n; ++i)
        {
            // Ramp length in samples: in[2] = 0 gives 20 ms and in[2] = 1 gives 250 ms, so 882 to
            // 11025 samples at 44100 Hz.
            const double length = sr * 0.001 * (20 + 230 * std::pow(in[2][i], 1.5));
            // Threshold as a linear jump: in[3] = 1 gives -34 dB (about 0.02) and in[3] = 0 gives
            // -6 dB (about 0.5).
            const double threshold = std::pow(10.0, 0.05 * (-34 + 28 * std::pow(1 - in[3][i], 2)));
            const double a = std::abs(0.5 * (in[0][i] + in[1][i]));
            // Instant attack when the level exceeds the envelope, otherwise a one-pole release by
            // r.
            const double e = env < a ? a : env + (a - env) * r;
            // Detects a jump of the envelope between consecutive samples, not its level.
            const double detected = e - last > threshold ? 1 : 0;
            // rising holds only on the sample where detection goes from 0 to 1.
            const bool rising = detected > detecting;
            last = e;
            detecting = detected;
            double g = 0;
            // An edge restarts the ramp from count 0; the output on the edge sample itself stays
            // at gain 0.
            if (wasEdge != 1 && rising)
                open = 2, count = 0;
            else if (open == 2)
            {
                // The ramp falls linearly from 1, and its square is the gain: halfway, with count
                // = length/2, the gain is 0.25.
                const double ramp = std::max(0.0, 1 - count / length);
                g = ramp * ramp;
                // Once count reaches length the gate closes, and output stays silent until the
                // next edge.
                if (++count >= length)
                    open = 0, count = 0;
            }
            env = flushDenormal(e);
            wasEdge = rising ? 1 : 0;
            out[0][i] = in[0][i] * g;
            out[1][i] = in[1][i] * g;
        }
    }
};

} // namespace references
