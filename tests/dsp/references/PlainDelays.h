/*
 * Per-sample reference versions of six delay effects. Each struct owns Delay lines sized in
 * samples at construction, plus smoothed controls and feedback memories. Each run processes n
 * samples from four input rows: in[0] and in[1] are left and right audio, in[2] is X and in[3] is
 * Y; results go to out[0] and out[1]. Within a sample, the lines are read before they are written
 * and advanced, and feedback memories are flushed of denormals. PlainHeads gives each
 * pitch-shifting struct its own pair of crossfading read heads.
 */
#pragma once

// The delay kernels as they read: lines written, read and advanced one sample at a time,
// library tanh and sin, every control recomputed every sample. The kernels run in runs of
// samples with their delay reads first, share shifter heads and look controls up only when
// they move.

#include "dsp/KernelRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace references
{
using namespace Quorvane;

// Pi rounded to 13 decimals. The window gains use this value as written.
constexpr double shifterPi = 3.1415926535898;

// An echo whose feedback passes through tanh and a one-pole lowpass. X sets both the delay (1 to
// 40 ms) and the lowpass amount. Y sets the drive into tanh, from 0.6 to 1.0.
struct PlainMetalizer
{
    double sr, tone = 0, delayTime = 0, fb[2] {};
    Delay line[2];
    explicit PlainMetalizer(double rate) : sr(rate)
    {
        line[0].reset(192000);
        line[1].reset(192000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(30.0, sr);
        for (int i = 0; i < n; ++i)
        {
            tone = flushDenormal(tone + (in[2][i] - tone) * c);
            // The lowpass amount runs from 0.3 at X = 0 to 0.55 at X = 1.
            const double a = 0.25 * tone + 0.3;
            // The target is in samples: at 48 kHz and X = 1, 48 × 40 = 1920.
            delayTime = flushDenormal(delayTime + (sr * 0.001 * curve(in[2][i], 1, 40, 2) - delayTime) * c);
            const double u = 0.4 * in[3][i] + 0.6;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double e = line[ch].readCubic(delayTime);
                const double v = std::tanh(u * e);
                // The feedback memory moves toward tanh of the echo, is written back with the
                // input, and is flushed only after the write.
                fb[ch] = fb[ch] + (v - fb[ch]) * a;
                line[ch].write(in[ch][i] + fb[ch]);
                line[ch].advance();
                fb[ch] = flushDenormal(fb[ch]);
                // A fixed equal blend of dry and echo, with no mix control.
                out[ch][i] = 0.5 * (in[ch][i] + e);
            }
        }
    }
};

// A chorus. A triangle oscillator whose rate X sets from 0.001 to 8 Hz sweeps the delay between 11
// and 30 ms. Y sets feedback up to 0.98, passed through tanh and a 0.8/0.2 one-pole.
struct PlainChore
{
    double sr, feedback = 0, phase = 0, fb[2] {};
    Delay line[2];
    explicit PlainChore(double rate) : sr(rate)
    {
        line[0].reset(200000);
        line[1].reset(200000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(30.0, sr);
        for (int i = 0; i < n; ++i)
        {
            feedback = flushDenormal(feedback + (curve(in[3][i], 0, 0.98, 1) - feedback) * c);
            phase = wrapUnit(phase + (1.0 / sr) * curve(in[2][i], 0.001, 8, 2.5));
            // A triangle from the phase: 0 at phase 0 and 1, 1 at 0.5, and 0.5 at both 0.25 and
            // 0.75.
            const double tri = phase < 0.5 ? 2 * phase : 1 - 2 * (phase - 0.5);
            // At 48 kHz this sweeps from 528 samples (tri 0) to 1440 (tri 1).
            const double d = sr * 0.001 * curve(tri, 11, 30, 1);
            for (int ch = 1; ch >= 0; --ch)
            {
                const double g = line[ch].readCubic(d);
                fb[ch] = 0.8 * fb[ch] + 0.2 * feedback * std::tanh(g);
                line[ch].write(in[ch][i] + fb[ch]);
                out[ch][i] = 0.5 * (in[ch][i] + g);
            }
            // Both lines advance only after both channels have been read and written.
            for (int ch = 0; ch < 2; ++ch)
            {
                line[ch].advance();
                fb[ch] = flushDenormal(fb[ch]);
            }
        }
    }
};

/** Per-channel phasor and window, as if the channels did not share them. */
struct PlainHeads
{
    double phase = 0, window = 0;
    // Two taps half a cycle apart. Each is weighted by sin(pi × its phase), which is 0 at the
    // wrap, and sits phase × window samples back. The window length slides toward its target. With
    // zero shift both taps use the same position.
    double read(const Delay& line, double increment, double windowTarget, double c, bool zero)
    {
        phase = wrapUnit(phase + increment);
        const double p2 = wrapUnit(phase + 0.5);
        const double g1 = std::sin(shifterPi * phase), g2 = std::sin(shifterPi * p2);
        window = flushDenormal(window + (windowTarget - window) * c);
        const double tap1 = phase * window;
        const double tap2 = zero ? phase * window : p2 * window;
        return g2 * line.readLinear(tap2) + g1 * line.readLinear(tap1);
    }
};

// A tempo-synced echo whose feedback loop runs through a pitch shifter. The echo, scaled by f, is
// written to the shift line. The heads read it back, tanh saturates it, and it re-enters the echo
// line with the input. Y sets f (0.3 to 0.8), the shift (0 to 24 semitones) and the window (200 ms
// at Y = 0 down to 60 ms at Y = 1).
struct PlainBotDelay
{
    double sr, tempo, delayTime = 0;
    Delay echo[2], shift[2];
    PlainHeads heads[2];
    PlainBotDelay(double rate, double bpm) : sr(rate), tempo(bpm)
    {
        echo[0].reset(400000);
        echo[1].reset(400000);
        shift[0].reset(200000);
        shift[1].reset(200000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c20 = slideCoefficient(20.0, sr), c30 = slideCoefficient(30.0, sr);
        const double beat = beatLengthMs(tempo);
        for (int i = 0; i < n; ++i)
        {
            const double x = in[2][i], y = in[3][i];
            // X selects division round(10x + 1), from 1 to 11; X = 0.5 gives 6.
            const double t = tempoDivisionMs(std::round(10 * x + 1), beat);
            delayTime = flushDenormal(delayTime + (sr * 0.001 * t - delayTime) * c20);
            const double e[2] = { echo[0].readCubic(delayTime), echo[1].readCubic(delayTime) };
            const double f = curve(y, 0.3, 0.8, 1.2);
            const double s = clampValue(curve(y, 0, 24, 1), -48, 48);
            const double wt = curve(1 - y, 60, 200, 1.5);
            const double inc = (noteToHz(60 + s) - middleC) * safeDivide(-3.795, wt) * (1.0 / sr);
            double shifted[2];
            // Both heads are read before either line is written this sample.
            for (int ch = 0; ch < 2; ++ch)
                shifted[ch] = std::tanh(heads[ch].read(shift[ch], inc, wt * sr * 0.001, c30, s == 0));
            for (int ch = 0; ch < 2; ++ch)
            {
                echo[ch].write(in[ch][i] + shifted[ch]);
                shift[ch].write(e[ch] * f);
                echo[ch].advance();
                shift[ch].advance();
                out[ch][i] = 0.5 * (in[ch][i] + e[ch]);
            }
        }
    }
};

// A pitch shifter with a fixed 40 ms window. X sets the shift from -12 to +12 semitones, and the
// smoothed Y crossfades dry to shifted.
struct PlainPitcha
{
    double sr, mix = 0;
    Delay line[2];
    PlainHeads heads[2];
    explicit PlainPitcha(double rate) : sr(rate)
    {
        line[0].reset(200000);
        line[1].reset(200000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c60 = slideCoefficient(60.0, sr), c30 = slideCoefficient(30.0, sr);
        for (int i = 0; i < n; ++i)
        {
            mix = flushDenormal(mix + (in[3][i] - mix) * c60);
            const double s = clampValue(curve(in[2][i], -12, 12, 1), -48, 48);
            // The bot delay's order of the same product (-0.094875 is -3.795 / 40 exactly).
            const double inc = (noteToHz(60 + s) - middleC) * safeDivide(-3.795, 40.0) * (1.0 / sr);
            for (int ch = 1; ch >= 0; --ch)
            {
                const double y = heads[ch].read(line[ch], inc, 40 * sr * 0.001, c30, s == 0);
                line[ch].write(in[ch][i]);
                line[ch].advance();
                out[ch][i] = in[ch][i] + (y - in[ch][i]) * mix;
            }
        }
    }
};

struct PlainPingPong
{
    double sr, tempo, depth = 0, delayTime = 0, l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    Delay left, right;
    PlainPingPong(double rate, double bpm) : sr(rate), tempo(bpm)
    {
        left.reset(400000);
        right.reset(400000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(60.0, sr);
        const double beatMs = beatLengthMs(tempo);
        for (int i = 0; i < n; ++i)
        {
            depth = smooth(depth, in[3][i], c);
            const double wet = 0.5 * depth + 0.1, feedback = curve(depth, 0.3, 0.98, 1.0);
            delayTime = smooth(delayTime, tempoDelaySamples(in[2][i], beatMs, sr), c);
            const double echoL = left.readLinear(delayTime), echoR = right.readLinear(delayTime);
            l1 = l1 + (feedback * echoR - l1) * 0.999;
            r1 = r1 + (feedback * echoL - r1) * 0.999;
            l2 = l2 + (l1 - l2) * 0.25;
            r2 = r2 + (r1 - r2) * 0.25;
            left.write(0.5 * (in[0][i] + in[1][i]) + foldUnit(l2));
            // The right line carries only feedback, with no direct input.
            right.write(foldUnit(r2));
            left.advance();
            right.advance();
            l1 = flushDenormal(l1), r1 = flushDenormal(r1), l2 = flushDenormal(l2), r2 = flushDenormal(r2);
            out[0][i] = in[0][i] + (echoL - in[0][i]) * wet;
            out[1][i] = in[1][i] + (echoR - in[1][i]) * wet;
        }
    }
};

// A stutter repeater. count runs through a tempo chunk. Each time it reaches the chunk length,
// index steps, wrapping modulo repeats, and the read distance jumps to index whole chunks back.
// With a 100-sample chunk, at count 100 count becomes 0, index becomes 1 and the read moves 100
// samples back.
struct PlainDrilla
{
    double sr, tempo, mix = 0, count = 0, index = 0;
    bool restart = false;
    Delay left, right;
    PlainDrilla(double rate, double bpm) : sr(rate), tempo(bpm)
    {
        left.reset(800000);
        right.reset(800000);
    }
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(60.0, sr);
        const double beatMs = beatLengthMs(tempo);
        for (int i = 0; i < n; ++i)
        {
            mix = smooth(mix, in[3][i], c);
            const double x = in[2][i];
            // The rounded curve picks one of seven chunk divisions.
            const double chunk = sr * 0.001 * chunkLengthMs(std::round(curve(x, 1.0, 7.0, 1.0)), beatMs);
            // Repeats run from 16 at X = 0 down to 4 at X = 1.
            const double repeats = curve(1.0 - x, 4.0, 16.0, 1.0);
            double trigger = 0.0;
            if (restart)
                count = 0.0;
            else
            {
                count = flushDenormal(count + 1.0);
                if (chunk > 0.0 && chunk <= count)
                {
                    // A modulo by subtraction, leaving count in [0, chunk).
                    count -= chunk * std::trunc(count / chunk);
                    trigger = 1.0;
                }
            }
            index = flushDenormal(index + trigger);
            if (repeats > 0.0 && repeats <= index)
                index -= repeats * std::trunc(index / repeats);
            const double d = std::trunc(index) * chunk;
            const double replayL = left.readLinear(d), replayR = right.readLinear(d);
            left.write(in[0][i]);
            right.write(in[1][i]);
            left.advance();
            right.advance();
            out[0][i] = in[0][i] + (replayL - in[0][i]) * mix;
            out[1][i] = in[1][i] + (replayR - in[1][i]) * mix;
            // True when count ended the sample above chunk without wrapping, as happens when chunk
            // is not positive. The next sample then resets count to 0 with no trigger.
            restart = chunk < count && chunk < std::trunc(count);
        }
    }
};

} // namespace references
