// The parts of the render path around the effects, on their own: the DC blocker.

#include "processor/DCFilter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{

/** The DC blocker over a stereo block of noise, 48 kHz; arg: block size. The block is refilled
    from a longer stretch of noise each time (a copy: well under 0.1 ns per sample). */
void BM_DCBlocker(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    constexpr int noiseLength = 1 << 14;
    juce::AudioBuffer<float> noise(2, noiseLength + blockSize), buffer(2, blockSize);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    Quorvane::DCFilter filter;
    filter.prepare(48000.0);
    int offset = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, offset, blockSize);
        offset = (offset + blockSize) % noiseLength;
        filter.process(buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
    }
    state.counters["ns_per_stereo_sample"] =
        benchmark::Counter((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DCBlocker)->Arg(64)->Arg(512);

} // namespace
