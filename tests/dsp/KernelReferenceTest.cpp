// The fast kernels (runs of samples with their delay reads first and their tanh four at a time,
// shared shifter heads, paired delay reads, controls looked up only when they move, PHASED's
// rearranged chain and table tanh) against plain per-sample evaluations that use the standard
// library and recompute everything every sample.

#include "dsp/kernels/BotDelay.h"
#include "dsp/kernels/Chore.h"
#include "dsp/kernels/Metalizer.h"
#include "dsp/kernels/Phased.h"
#include "dsp/kernels/Pitcha.h"
#include "dsp/kernels/Ring.h"
#include "dsp/kernels/Transient.h"
#include "helpers/KernelDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace Quorvane;

namespace
{

constexpr double shifterPi = 3.1415926535898;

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
            const double a = 0.25 * tone + 0.3;
            delayTime = flushDenormal(delayTime + (sr * 0.001 * curve(in[2][i], 1, 40, 2) - delayTime) * c);
            const double u = 0.4 * in[3][i] + 0.6;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double e = line[ch].readCubic(delayTime);
                const double v = std::tanh(u * e);
                fb[ch] = fb[ch] + (v - fb[ch]) * a;
                line[ch].write(in[ch][i] + fb[ch]);
                line[ch].advance();
                fb[ch] = flushDenormal(fb[ch]);
                out[ch][i] = 0.5 * (in[ch][i] + e);
            }
        }
    }
};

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
            const double tri = phase < 0.5 ? 2 * phase : 1 - 2 * (phase - 0.5);
            const double d = sr * 0.001 * curve(tri, 11, 30, 1);
            for (int ch = 1; ch >= 0; --ch)
            {
                const double g = line[ch].readCubic(d);
                fb[ch] = 0.8 * fb[ch] + 0.2 * feedback * std::tanh(g);
                line[ch].write(in[ch][i] + fb[ch]);
                out[ch][i] = 0.5 * (in[ch][i] + g);
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                line[ch].advance();
                fb[ch] = flushDenormal(fb[ch]);
            }
        }
    }
};

struct PlainPhased
{
    double sr, tone = 0, depth = 0, w[2][6] {}, last[2] {};
    explicit PlainPhased(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(60.0, sr);
        for (int i = 0; i < n; ++i)
        {
            tone = flushDenormal(tone + (in[2][i] - tone) * c);
            const double a = tone <= 0 ? 0.88 : 0.88 + 0.1 * std::min(tone, 1.0);
            depth = flushDenormal(depth + (curve(in[3][i], 0, 0.97, 0.5) - depth) * c);
            const double e = clampValue(depth, 0, 1);
            for (int ch = 0; ch < 2; ++ch)
            {
                double u = in[ch][i] + e * std::tanh(last[ch]);
                for (double& state : w[ch])
                {
                    const double next = u + a * state;
                    u = state - a * next;
                    state = flushDenormal(next);
                }
                last[ch] = flushDenormal(u);
                out[ch][i] = 0.5 * (in[ch][i] + u);
            }
        }
    }
};

/** Per-channel phasor and window, as if the channels did not share them. */
struct PlainHeads
{
    double phase = 0, window = 0;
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

struct PlainBotDelay
{
    double sr, tempo = 120, delayTime = 0;
    Delay echo[2], shift[2];
    PlainHeads heads[2];
    explicit PlainBotDelay(double rate) : sr(rate)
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
            const double t = tempoDivisionMs(std::round(10 * x + 1), beat);
            delayTime = flushDenormal(delayTime + (sr * 0.001 * t - delayTime) * c20);
            const double e[2] = { echo[0].readCubic(delayTime), echo[1].readCubic(delayTime) };
            const double f = curve(y, 0.3, 0.8, 1.2);
            const double s = clampValue(curve(y, 0, 24, 1), -48, 48);
            const double wt = curve(1 - y, 60, 200, 1.5);
            const double inc = (noteToHz(60 + s) - middleC) * safeDivide(-3.795, wt) * (1.0 / sr);
            double shifted[2];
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

struct PlainRing
{
    double sr, mix = 0;
    uint32_t phase = 0;
    CosineTable table;
    explicit PlainRing(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        const double c = slideCoefficient(60.0, sr);
        for (int i = 0; i < n; ++i)
        {
            mix = flushDenormal(mix + (in[3][i] - mix) * c);
            const double carrier = table.value(phase);
            phase += phaseIncrement(noteToHz(curve(in[2][i], 36, 107, 1)), 4294967296.0 / sr);
            for (int ch = 0; ch < 2; ++ch)
                out[ch][i] = in[ch][i] + (carrier * in[ch][i] - in[ch][i]) * mix;
        }
    }
};

struct PlainTransient
{
    double sr, env = 0, last = 0, detecting = 0, wasEdge = 0, open = 0, count = 0;
    explicit PlainTransient(double rate) : sr(rate) {}
    void run(const double* const* in, double* const* out, int n)
    {
        const double r = 1.0 / std::max(1.0, sr * 0.25);
        for (int i = 0; i < n; ++i)
        {
            const double length = sr * 0.001 * (20 + 230 * std::pow(in[2][i], 1.5));
            const double threshold = std::pow(10.0, 0.05 * (-34 + 28 * std::pow(1 - in[3][i], 2)));
            const double a = std::abs(0.5 * (in[0][i] + in[1][i]));
            const double e = env < a ? a : env + (a - env) * r;
            const double detected = e - last > threshold ? 1 : 0;
            const bool rising = detected > detecting;
            last = e;
            detecting = detected;
            double g = 0;
            if (wasEdge != 1 && rising)
                open = 2, count = 0;
            else if (open == 2)
            {
                const double ramp = std::max(0.0, 1 - count / length);
                g = ramp * ramp;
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

/** Noise at 0.9 with X and Y following slow sines, held steps, and the ends of their ranges:
    (0, 1), (1, 0), and last (1, 1), the most feedback and resonance for METALIZER, CHORE and
    PHASED (BOT DELAY's most is (0, 1): its shortest echo at its most feedback). */
testing_support::KernelSignals makeSignals(int n, double rate)
{
    testing_support::KernelSignals s(n);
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

/** Noise at 0.9 with X and Y held from the reset on at (x, y): the smoothers glide from their
    reset values while the controls stay put, as when an effect is loaded. */
testing_support::KernelSignals makeHeldSignals(int n, double x, double y)
{
    testing_support::KernelSignals s(n);
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    for (size_t k = 0; k < (size_t) n; ++k)
    {
        s.l[k] = noise(rng);
        s.r[k] = noise(rng);
        s.x[k] = x;
        s.y[k] = y;
    }
    return s;
}

// The fast kernels run in blocks of this odd size (their runs straddle the block ends).
constexpr int fastBlock = 509;

/** Noise in bursts (a jump to 0.9 three times a second, then a decay to 0.1) with X and Y held
    over whole blocks of the fast kernel, as a host's controls are: (0.3, 0.8) from the reset,
    so the smoothers glide towards held targets from their reset values; then a new value every
    block along slow sines, so they glide towards a target that jumps at each block; last
    (1, 1), the most feedback. */
testing_support::KernelSignals makeBlockHeldSignals(int n, double rate)
{
    testing_support::KernelSignals s(n);
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const auto k = (size_t) i;
        const double burst = 0.1 + 0.8 * std::exp(-12.0 * (3.0 * t - std::floor(3.0 * t)));
        s.l[k] = burst * noise(rng);
        s.r[k] = burst * noise(rng);
        const double held = (i / fastBlock) * fastBlock / rate; // the time at the block's start
        if (10 * i < 3 * n)
            s.x[k] = 0.3, s.y[k] = 0.8;
        else if (10 * i < 7 * n)
            s.x[k] = 0.5 + 0.45 * std::sin(1.3 * held), s.y[k] = 0.5 + 0.45 * std::sin(0.7 * held);
        else
            s.x[k] = s.y[k] = 1.0;
    }
    return s;
}

/** The fast kernel in blocks of an odd size (its runs straddle the block ends) against its plain
    evaluation over the whole signal: the largest output difference. */
template <class Fast, class Plain>
double largestDifference(const testing_support::KernelSignals& in, double rate)
{
    Fast fast;
    testing_support::resetKernel(fast, rate, fastBlock);
    const auto a = testing_support::runKernel(fast, in, fastBlock);

    Plain plain(rate);
    testing_support::KernelOutput b { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    const double* inputs[4] = { in.l.data(), in.r.data(), in.x.data(), in.y.data() };
    double* outputs[2] = { b.l.data(), b.r.data() };
    plain.run(inputs, outputs, in.size());
    return std::max(testing_support::maxDifference(a.l, b.l), testing_support::maxDifference(a.r, b.r));
}

// 10 s at both rates, of swept controls, of controls held over blocks (from the reset, then
// jumping each block), and of controls held from the reset at the most feedback of each kernel
// (BOT DELAY's at (0, 1), the others' at (1, 1)). The fast kernels may approximate tanh and
// regroup their recursions within 1e-6 of full scale; PITCHA has no approximation, only fused
// multiply-adds; RING's held glide only the rounding of its powers; TRANSIENT, nothing.
TEST(KernelReference, FastKernelsMatchPlainEvaluation)
{
    struct Case
    {
        const char* name;
        double (*run)(const testing_support::KernelSignals&, double);
        double tolerance;
        double heldX = 1.0, heldY = 1.0;
    };
    const Case cases[] = {
        { "METALIZER", &largestDifference<Metalizer::State, PlainMetalizer>, 1e-6 },
        { "CHORE", &largestDifference<Chore::State, PlainChore>, 1e-6 },
        { "PHASED", &largestDifference<Phased::State, PlainPhased>, 1e-6 },
        { "BOT DELAY", &largestDifference<BotDelay::State, PlainBotDelay>, 1e-8, 0.0, 1.0 },
        { "PITCHA", &largestDifference<Pitcha::State, PlainPitcha>, 1e-9 },
        { "RING", &largestDifference<Ring::State, PlainRing>, 1e-12 },
        { "TRANSIENT", &largestDifference<Transient::State, PlainTransient>, 1e-14 },
    };
    for (const double rate : { 44100.0, 96000.0 })
    {
        const int n = (int) (10 * rate);
        for (const auto& signals : { makeSignals(n, rate), makeBlockHeldSignals(n, rate) })
            for (const auto& c : cases)
                EXPECT_LT(c.run(signals, rate), c.tolerance) << c.name << " at " << rate << " Hz";
        for (const auto& c : cases)
            EXPECT_LT(c.run(makeHeldSignals(n, c.heldX, c.heldY), rate), c.tolerance)
                << c.name << " held from the reset at " << rate << " Hz";
    }
}

} // namespace
