#include "BenchSupport.h"

#include <fstream>
#include <string>

namespace bench_support
{

std::unique_ptr<QuorvaneAudioProcessor> makeProcessor(double sampleRate, int blockSize, juce::AudioPlayHead* playHead)
{
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    processor->setPlayHead(playHead);
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

void setParameter(QuorvaneAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void runProcessBlock(benchmark::State& state, QuorvaneAudioProcessor& processor, BenchPlayHead& playHead,
                     int blockSize, bool moving)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(1);
    // Fresh noise every block without pausing the timer (pausing costs more than a block);
    // the copy adds well under 0.1 ns per sample.
    constexpr int noiseLength = 1 << 16;
    juce::AudioBuffer<float> noise(2, noiseLength + blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    int offset = 0;
    juce::MidiBuffer midi;
    auto* x = processor.parameters.getRawParameterValue("x_ctl_0");
    auto* y = processor.parameters.getRawParameterValue("y_ctl_0");
    double phase = 0.0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, offset, blockSize);
        offset = (offset + blockSize) % noiseLength;
        if (moving)
        {
            phase += (double) blockSize / 48000.0;
            x->store(0.5f + 0.45f * (float) std::sin(phase * 1.3));
            y->store(0.5f + 0.45f * (float) std::sin(phase * 0.7));
        }

        processor.processBlock(buffer, midi);
        playHead.time += blockSize;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    state.counters["ns_per_stereo_sample"] = benchmark::Counter(
        (double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace bench_support
