// PING-PONG and DRILLA (runs of delay reads and writes, controls smoothed in the run's loop)
// against plain per-sample evaluations that read, write and advance their lines one sample at a time.

#include "dsp/kernels/Drilla.h"
#include "dsp/kernels/PingPong.h"
#include "helpers/KernelDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Quorvane;
using namespace testing_support;

namespace
{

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
            right.write(foldUnit(r2));
            left.advance();
            right.advance();
            l1 = flushDenormal(l1), r1 = flushDenormal(r1), l2 = flushDenormal(l2), r2 = flushDenormal(r2);
            out[0][i] = in[0][i] + (echoL - in[0][i]) * wet;
            out[1][i] = in[1][i] + (echoR - in[1][i]) * wet;
        }
    }
};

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
            const double chunk = sr * 0.001 * chunkLengthMs(std::round(curve(x, 1.0, 7.0, 1.0)), beatMs);
            const double repeats = curve(1.0 - x, 4.0, 16.0, 1.0);
            double trigger = 0.0;
            if (restart)
                count = 0.0;
            else
            {
                count = flushDenormal(count + 1.0);
                if (chunk > 0.0 && chunk <= count)
                {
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
            restart = chunk < count && chunk < std::trunc(count);
        }
    }
};

/** 10 s of noise: X and Y swept sample by sample, held in steps as the processor gives them
    (one value a block), then held at the ends of their ranges. */
KernelSignals makeSignals(double rate, int blockSize)
{
    KernelSignals s((int) (10.0 * rate));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    for (int i = 0; i < s.size(); ++i)
    {
        const auto k = (size_t) i;
        const double t = i / rate, held = (i / blockSize) * blockSize / rate;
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

/** 10 s of noise with X and Y held from the reset on, Y at its most feedback: the smoothers
    glide from their reset values while the controls stay put, as when an effect is loaded. */
KernelSignals makeHeldSignals(double rate, int)
{
    KernelSignals s((int) (10.0 * rate));
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    for (size_t k = 0; k < s.l.size(); ++k)
    {
        s.l[k] = noise(rng);
        s.r[k] = noise(rng);
        s.x[k] = 0.5;
        s.y[k] = 1.0;
    }
    return s;
}

template <class Fast, class Plain>
double largestDifference(const KernelSignals& in, double rate, double bpm, int blockSize)
{
    Fast fast;
    resetKernel(fast, rate);
    fast.tempo = bpm;
    const auto a = runKernel(fast, in, blockSize);

    Plain plain(rate, bpm);
    KernelOutput b { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    const double* inputs[4] = { in.l.data(), in.r.data(), in.x.data(), in.y.data() };
    double* outputs[2] = { b.l.data(), b.r.data() };
    plain.run(inputs, outputs, in.size());
    return std::max(maxDifference(a.l, b.l), maxDifference(a.r, b.r));
}

TEST(TempoKernelReference, RunsMatchPlainEvaluation)
{
    // At 999 BPM the shortest divisions are shorter than a run; at 133 BPM the delays have many
    // fractional bits.
    struct Case
    {
        const char* name;
        double (*run)(const KernelSignals&, double, double, int);
        double rate, bpm;
        int blockSize;
        KernelSignals (*signals)(double, int) = &makeSignals;
    };
    const auto pingPong = &largestDifference<PingPong::State, PlainPingPong>;
    const auto drilla = &largestDifference<Drilla::State, PlainDrilla>;
    const Case cases[] = {
        { "PING-PONG", pingPong, 44100.0, 120.0, 512 },
        { "PING-PONG", pingPong, 96000.0, 120.0, 512 },
        { "PING-PONG", pingPong, 44100.0, 999.0, 100 },
        { "PING-PONG", pingPong, 48000.0, 133.0, 512 },
        { "PING-PONG held", pingPong, 44100.0, 120.0, 512, &makeHeldSignals },
        { "PING-PONG held", pingPong, 96000.0, 133.0, 512, &makeHeldSignals },
        { "DRILLA", drilla, 44100.0, 120.0, 512 },
        { "DRILLA", drilla, 96000.0, 120.0, 512 },
        { "DRILLA", drilla, 44100.0, 999.0, 100 },
        { "DRILLA", drilla, 48000.0, 133.0, 512 },
    };
    // Fused multiply-adds on AVX2 machines round differently, and PING-PONG's glides come from
    // the smoothers' closed form; its feedback carries that around for seconds, to about 1e-9.
    for (const auto& c : cases)
        EXPECT_LT(c.run(c.signals(c.rate, c.blockSize), c.rate, c.bpm, c.blockSize), 2e-9)
            << c.name << " at " << c.rate << " Hz, " << c.bpm << " BPM";
}

} // namespace
