#include "BenchSupport.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sys/resource.h>
#include <string>
#include <vector>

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

namespace
{
    long minorFaultsOfThisThread()
    {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }

    /** Noise in, blocks out, X and Y of block 1 swept when moving. */
    class BlockFeeder
    {
    public:
        BlockFeeder(QuorvaneAudioProcessor& p, BenchPlayHead& head, int size, bool isMoving)
            : processor(p), playHead(head), blockSize(size), moving(isMoving), buffer(2, size),
              noise(2, noiseLength + size), x(p.parameters.getRawParameterValue("x_ctl_0")),
              y(p.parameters.getRawParameterValue("y_ctl_0"))
        {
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

    private:
        static constexpr int noiseLength = 1 << 16;
        QuorvaneAudioProcessor& processor;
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

    /** A host's audio thread lives long: its stack is resident before it calls the plug-in,
        so first touches of this thread's stack are not the plug-in's page faults. */
    [[gnu::noinline]] void touchStack()
    {
        volatile char stack[256 * 1024];
        for (size_t i = 0; i < sizeof(stack); i += 1024)
            stack[i] = 0;
    }

    /** CPU time of this thread: a shared machine's other load does not count. */
    double threadSeconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    double median(std::vector<double> values)
    {
        std::nth_element(values.begin(), values.begin() + (long) values.size() / 2, values.end());
        return values[values.size() / 2];
    }

    void setNsPerSample(benchmark::State& state, double samplesPerIteration)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter(
            (double) state.iterations() * samplesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

void runProcessBlock(benchmark::State& state, QuorvaneAudioProcessor& processor, BenchPlayHead& playHead,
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

void runColdStart(benchmark::State& state, QuorvaneAudioProcessor& processor, BenchPlayHead& playHead,
                  int blockSize, bool moving)
{
    BlockFeeder feeder(processor, playHead, blockSize, moving);
    const int blocks = (int) (4.0 * processor.getSampleRate()) / blockSize;
    std::vector<double> cold, steady, ratio;
    long faults = 0;
    touchStack();
    for (auto _ : state)
    {
        processor.prepareToPlay(processor.getSampleRate(), blockSize);
        playHead.time = 0;

        const long faultsBefore = minorFaultsOfThisThread();
        const double start = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            feeder.renderBlock();
        const double coldSeconds = threadSeconds() - start;
        faults += minorFaultsOfThisThread() - faultsBefore;

        for (int b = blocks; b < 10 * blocks; ++b)
            feeder.renderBlock();
        const double steadyStart = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            feeder.renderBlock();
        const double steadySeconds = threadSeconds() - steadyStart;

        state.SetIterationTime(coldSeconds);
        cold.push_back(coldSeconds);
        steady.push_back(steadySeconds);
        ratio.push_back(coldSeconds / steadySeconds);
    }
    const double nsPerSample = 1.0e9 / ((double) blocks * blockSize);
    state.counters["ns_per_stereo_sample"] = median(cold) * nsPerSample;
    state.counters["steady_ns"] = median(steady) * nsPerSample;
    state.counters["cold_over_steady"] = median(ratio);
    state.counters["faults_per_4s"] = (double) faults / (double) state.iterations();
}

} // namespace bench_support
