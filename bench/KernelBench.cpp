// Effect processors on their own (frame conversion plus kernel), reverb tails against steady
// input, and a chain of six reverbs.

#include "BenchSupport.h"

#include "dsp/EffectTypes.h"

using namespace bench_support;

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void setNsPerSample(benchmark::State& state, double samplesPerIteration)
{
    state.counters["ns_per_stereo_sample"] = benchmark::Counter(
        (double) state.iterations() * samplesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

juce::AudioBuffer<float> makeControls(float x, float y)
{
    juce::AudioBuffer<float> controls(2, blockSize);
    juce::FloatVectorOperations::fill(controls.getWritePointer(0), x, blockSize);
    juce::FloatVectorOperations::fill(controls.getWritePointer(1), y, blockSize);
    return controls;
}

juce::AudioBuffer<float> makeNoise(int length)
{
    juce::Random random(1);
    juce::AudioBuffer<float> noise(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

/** One effect processor alone, X = Y = 0.5 held, noise in: what the effect costs without the host. */
void BM_EffectProcessorAlone(benchmark::State& state)
{
    auto effect = Quorvane::createEffectProcessor((int) state.range(0));
    effect->reset(rate, blockSize);
    const auto controls = makeControls(0.5f, 0.5f);
    constexpr int noiseLength = 1 << 16;
    const auto noise = makeNoise(noiseLength + blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    int offset = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, offset, blockSize);
        offset = (offset + blockSize) % noiseLength;
        effect->process(buffer, controls, nullptr);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setNsPerSample(state, blockSize);
}
BENCHMARK(BM_EffectProcessorAlone)->DenseRange(1, Quorvane::numEffectTypes - 1, 1)->ArgName("type");

/** One effect processor alone over 4 s after a reset: from the reset itself (settled 0), while
    the smoothed controls glide from their reset values, or after 44 s untimed (settled 1), to
    compare with. Static holds X = Y = 0.5; moving steps them every block as BM_Effect's moving
    mode does. Memory resident and denormals flushed, as in a prepared processor. CPU time, so
    that a busy machine still compares the two. */
void BM_EffectProcessorStart(benchmark::State& state)
{
    const bool moving = state.range(1) != 0;
    const bool settled = state.range(2) != 0;
    auto effect = Quorvane::createEffectProcessor((int) state.range(0));
    auto controls = makeControls(0.5f, 0.5f);
    constexpr int noiseLength = 1 << 16;
    const auto noise = makeNoise(noiseLength + blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    const int blocks = (int) (4.0 * rate) / blockSize;
    int offset = 0;
    double phase = 0.0;

    const auto render = [&] {
        const juce::ScopedNoDenormals noDenormals; // as the processor runs its effects
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, offset, blockSize);
        offset = (offset + blockSize) % noiseLength;
        if (moving)
        {
            phase += blockSize / rate;
            juce::FloatVectorOperations::fill(controls.getWritePointer(0), 0.5f + 0.45f * (float) std::sin(phase * 1.3),
                                              blockSize);
            juce::FloatVectorOperations::fill(controls.getWritePointer(1), 0.5f + 0.45f * (float) std::sin(phase * 0.7),
                                              blockSize);
        }
        effect->process(buffer, controls, nullptr);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        effect->reset(rate, blockSize);
        effect->makeResident(); // as a prepared processor has its lines
        offset = 0;
        phase = 0.0;
        if (settled)
            for (int b = 0; b < 11 * blocks; ++b)
                render();
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b)
            render();
    }
    state.SetLabel(moving ? "moving" : "static");
    setNsPerSample(state, (double) blocks * blockSize);
}
BENCHMARK(BM_EffectProcessorStart)
    ->ArgsProduct({ benchmark::CreateDenseRange(1, Quorvane::numEffectTypes - 1, 1), { 0, 1 }, { 0, 1 } })
    ->ArgNames({ "type", "moving", "settled" });

// 30 s of audio at 48 kHz in blocks of 512.
constexpr int tailBlocks = (int) (30.0 * rate) / blockSize;

/** Feeds either steady noise or one impulse followed by silence, a block per iteration. */
template <class ProcessBlock>
void runTail(benchmark::State& state, bool tail, ProcessBlock&& processBlock)
{
    const auto noise = makeNoise(tailBlocks * blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    int block = 0;

    for (auto _ : state)
    {
        if (tail)
        {
            buffer.clear();
            if (block == 0)
                buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        }
        else
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, noise, c, (block % tailBlocks) * blockSize, blockSize);
        }
        processBlock(buffer);
        ++block;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(tail ? "impulse then silence" : "steady noise");
    setNsPerSample(state, blockSize);
}

/** VERB in block 1 of the whole processor, Y = 1. Input 0: steady noise; 1: one impulse, then
    30 s of silence while the tail dies away. A tail that ran into denormals would show here as
    a higher figure than the steady input. */
void BM_VerbTail(benchmark::State& state)
{
    BenchPlayHead playHead;
    auto processor = makeProcessor(rate, blockSize, &playHead);
    setParameter(*processor, "fx_type_ctl_0", (float) Quorvane::verb);
    setParameter(*processor, "x_ctl_0", (float) state.range(1) / 100.0f);
    setParameter(*processor, "y_ctl_0", 1.0f);
    juce::MidiBuffer midi;
    runTail(state, state.range(0) != 0, [&](juce::AudioBuffer<float>& buffer) {
        processor->processBlock(buffer, midi);
        playHead.time += blockSize;
    });
}
BENCHMARK(BM_VerbTail)->ArgsProduct({ { 0, 1 }, { 0, 100 } })->ArgNames({ "tail", "x_percent" })
    ->Iterations(tailBlocks)->Repetitions(3)->ReportAggregatesOnly(true);

/** The same 30 s (X = 0, the fastest decay) through VerbProcessor alone, without the host's
    denormal protection: the kernel's own flushing has to keep the dying tail cheap. */
void BM_VerbTailKernelOnly(benchmark::State& state)
{
    auto effect = Quorvane::createEffectProcessor(Quorvane::verb);
    effect->reset(rate, blockSize);
    const auto controls = makeControls(0.0f, 1.0f);
    runTail(state, state.range(0) != 0,
            [&](juce::AudioBuffer<float>& buffer) { effect->process(buffer, controls, nullptr); });
}
BENCHMARK(BM_VerbTailKernelOnly)->Arg(0)->Arg(1)->ArgName("tail")->Iterations(tailBlocks)->Repetitions(3)
    ->ReportAggregatesOnly(true);

/** VERB in all six blocks, X = Y = 0.5: reports how many times faster than real time the chain runs. */
void BM_SixVerbs(benchmark::State& state)
{
    BenchPlayHead playHead;
    auto processor = makeProcessor(rate, blockSize, &playHead);
    for (int n = 0; n < 6; ++n)
        setParameter(*processor, "fx_type_ctl_" + juce::String(n), (float) Quorvane::verb);
    const auto noise = makeNoise(blockSize * 64);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, (block++ % 64) * blockSize, blockSize);
        processor->processBlock(buffer, midi);
        playHead.time += blockSize;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setNsPerSample(state, blockSize);
    // Seconds of audio per second of processing.
    state.counters["times_real_time"] = benchmark::Counter((double) state.iterations() * blockSize / rate,
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixVerbs);

} // namespace
