/*
 * Builds prepared processors, sets parameters by id, reads resident memory, and drives
 * processBlock in two ways: a steady loop after a long untimed pre-roll, or
 * start_against_steady::run for the cold start. Both drivers feed blocks through one BlockFeeder.
 * It copies a fresh window of seeded noise into the block, can sweep X and Y of block 1 by storing
 * into the raw parameter atomics, and advances the shared play head after each block.
 */
#include "BenchSupport.h"
#include "StartAgainstSteady.h"

#include <fstream>
#include <string>

namespace bench_support
{

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(double sampleRate, int blockSize, juce::AudioPlayHead* playHead)
{
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    processor->setPlayHead(playHead);
    // Setting rate and size before prepareToPlay is what makes getSampleRate return sampleRate,
    // which runColdStart uses to size its 4 s.
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

void setParameter(Quorvane::PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    // The value is given in the parameter's own range, such as a type index, and is mapped to the
    // normalised 0..1 that setValueNotifyingHost expects.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

long residentKilobytes()
{
    // Linux only. The line reads like "VmRSS:   1234 kB": substr(6) drops the label, and stol
    // skips the spaces and stops at " kB". If the file or line is absent, the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

namespace
{
    /** Noise in, blocks out, X and Y of block 1 swept when moving. */
    class BlockFeeder
    {
    public:
        BlockFeeder(Quorvane::PluginProcessor& p, BenchPlayHead& head, int size, bool isMoving)
            : processor(p), playHead(head), blockSize(size), moving(isMoving), buffer(2, size),
              noise(2, noiseLength + size), x(p.parameters.getRawParameterValue("x_ctl_0")),
              y(p.parameters.getRawParameterValue("y_ctl_0"))
        {
            // Seed 1 gives the same ±0.5 noise every run. The extra size samples let a copy
            // starting just below noiseLength stay in range.
            juce::Random random(1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        }

        // Fresh noise every block without pausing the timer (pausing costs more than a block);
        // the copy adds well under 0.1 ns per sample.
        void renderBlock()
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, noise, c, offset, blockSize);
            // At block 512, 65536 / 512 = 128 blocks pass before the offset returns to 0.
            offset = (offset + blockSize) % noiseLength;
            if (moving)
            {
                // The phase counts seconds at 48 kHz whatever the processor's rate. X then sweeps
                // 0.05..0.95.
                phase += (double) blockSize / 48000.0;
                x->store(0.5f + 0.45f * (float) std::sin(phase * 1.3));
                y->store(0.5f + 0.45f * (float) std::sin(phase * 0.7));
            }
            processor.processBlock(buffer, midi);
            // Time advances after the call, so each block sees the position of its first sample.
            playHead.time += blockSize;
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }

    private:
        static constexpr int noiseLength = 1 << 16;
        Quorvane::PluginProcessor& processor;
        BenchPlayHead& playHead;
        const int blockSize;
        const bool moving;
        juce::AudioBuffer<float> buffer, noise;
        std::atomic<float>* x;
        std::atomic<float>* y;
        juce::MidiBuffer midi;
        int offset = 0;
        double phase = 0.0;
    };

    void setNsPerSample(benchmark::State& state, double samplesPerIteration)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter(
            (double) state.iterations() * samplesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

void runProcessBlock(benchmark::State& state, Quorvane::PluginProcessor& processor, BenchPlayHead& playHead,
                     int blockSize, bool moving)
{
    BlockFeeder feeder(processor, playHead, blockSize, moving);

    // Untimed pre-roll of 2^21 samples: every delay line has wrapped once and the smoothers
    // rest, so the loop measures the steady state (runColdStart measures the start).
    for (int done = 0; done < (1 << 21); done += blockSize)
        feeder.renderBlock();

    for (auto _ : state)
        feeder.renderBlock();
    setNsPerSample(state, blockSize);
}

void runColdStart(benchmark::State& state, Quorvane::PluginProcessor& processor, BenchPlayHead& playHead,
                  int blockSize, bool moving)
{
    BlockFeeder feeder(processor, playHead, blockSize, moving);
    const auto prepare = [&] {
        // Preparing again restarts the effects from their reset, and time 0 mimics a fresh load.
        // Returning true never ends the run early.
        processor.prepareToPlay(processor.getSampleRate(), blockSize);
        playHead.time = 0;
        return true;
    };
    const auto render = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            feeder.renderBlock();
    };
    // At 48 kHz and block 512: 192000 / 512 = 375 blocks, exactly 4 s.
    start_against_steady::run(state, (int) (4.0 * processor.getSampleRate()) / blockSize, blockSize, prepare, render);
}

} // namespace bench_support
