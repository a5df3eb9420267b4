#pragma once

// Runs an effect kernel's State directly on double-precision signals, for tests that compare a
// kernel with a plain per-sample formulation or look at values finer than the float output.
// (Effect processors with held controls: processEffect in TestSupport.h.)

#include "dsp/EffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace testing_support
{

/** Kernel inputs L, R, X, Y and outputs L, R, one value per sample. */
struct KernelSignals
{
    std::vector<double> l, r, x, y;

    explicit KernelSignals(int numSamples, double xValue = 0.0, double yValue = 0.0)
        : l((size_t) numSamples, 0.0), r((size_t) numSamples, 0.0), x((size_t) numSamples, xValue),
          y((size_t) numSamples, yValue)
    {
    }

    int size() const { return (int) l.size(); }
};

struct KernelOutput
{
    std::vector<double> l, r;
};

/** Sets the rate as the processor's reset does and resets the kernel. */
template <class State>
void resetKernel(State& state, double sampleRate, int /*blockSize*/ = 512)
{
    state.sampleRate = sampleRate;
    state.errorCode = 0;
    state.reset();
}

/** Runs the signals through the kernel in blocks of the given lengths, one after another (the
    last one cut short at the signal's end). */
template <class State>
KernelOutput runKernel(State& state, const KernelSignals& in, const std::vector<int>& blockLengths)
{
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    int start = 0;
    for (size_t k = 0; k < blockLengths.size() && start < in.size(); ++k)
    {
        const int n = std::min(blockLengths[k], in.size() - start);
        const double* inputs[4] = { in.l.data() + start, in.r.data() + start, in.x.data() + start,
                                    in.y.data() + start };
        double* outputs[2] = { out.l.data() + start, out.r.data() + start };
        state.process(inputs, outputs, n);
        start += n;
    }
    return out;
}

/** Runs the signals through the kernel in blocks of blockSize samples. */
template <class State>
KernelOutput runKernel(State& state, const KernelSignals& in, int blockSize = 512)
{
    return runKernel(state, in, std::vector<int>((size_t) (in.size() / blockSize + 1), blockSize));
}

/** Runs a plain per-sample reference over the whole signal at once: a struct made from the rate
    (and the tempo, where it takes one) whose run(in, out, n) takes L, R, X, Y and gives L, R. */
template <class Plain>
KernelOutput runPlain(const KernelSignals& in, double sampleRate, double bpm)
{
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    auto plain = [&] {
        if constexpr (std::is_constructible_v<Plain, double, double>)
            return std::make_unique<Plain>(sampleRate, bpm);
        else
            return std::make_unique<Plain>(sampleRate);
    }();
    const double* inputs[4] = { in.l.data(), in.r.data(), in.x.data(), in.y.data() };
    double* outputs[2] = { out.l.data(), out.r.data() };
    plain->run(inputs, outputs, in.size());
    return out;
}

/** Largest absolute difference between two sequences (infinite if their lengths or any NaN differ). */
inline double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return HUGE_VAL;
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double e = std::abs(a[i] - b[i]);
        if (std::isnan(e) && ! (std::isnan(a[i]) && std::isnan(b[i])))
            return HUGE_VAL;
        d = std::max(d, std::isnan(e) ? 0.0 : e);
    }
    return d;
}

} // namespace testing_support
