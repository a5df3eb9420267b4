// The start-up as a user meets it: the built LV2 (or VST3) loaded through JUCE's hosting
// classes, one effect in slot 1 at X = Y = 0.5, the other five THRU, 48 kHz, block 512, stereo
// noise. Each iteration loads a fresh instance and prepares it (untimed), times its first 4 s,
// renders 36 s untimed and times 4 s more, in this thread's CPU time. Reports the cold figure
// (ns per stereo sample), steady_ns, cold_over_steady (medians) and the cold part's minor page
// faults; the plug-in's own code is not linked, so the wrappers' costs are in the figures.

#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numEffectTypes = 24;
const char* const formats[] = { "LV2", "VST3" };

quorvane_host::PluginHost* pluginHost = nullptr;

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** A host's audio thread lives long: its stack is resident before it calls the plug-in. */
[[gnu::noinline]] void touchStack()
{
    volatile char stack[256 * 1024];
    for (size_t i = 0; i < sizeof(stack); i += 1024)
        stack[i] = 0;
}

void setParameter(juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            parameter->setValue(parameter->getValueForText(juce::String(value)));
}

void BM_HostedStart(benchmark::State& state)
{
    const juce::String format = formats[state.range(0)];
    const int type = (int) state.range(1);
    const bool fresh = state.range(2) != 0; // a new instance every iteration, as right after loading
    const int blocks = (int) (4.0 * sampleRate) / blockSize;

    constexpr int noiseLength = 1 << 16;
    juce::AudioBuffer<float> noise(2, noiseLength + blockSize), buffer(2, blockSize);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    juce::MidiBuffer midi;
    int offset = 0;

    touchStack();
    std::vector<double> cold, steady, ratio;
    long faults = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    for (auto _ : state)
    {
        if (plugin == nullptr || fresh)
        {
            juce::String error;
            plugin = pluginHost->load(format, sampleRate, blockSize, error);
            if (plugin == nullptr)
            {
                state.SkipWithError(error.toRawUTF8());
                return;
            }
            setParameter(*plugin, "FX 1 Type", (float) type);
            setParameter(*plugin, "FX 1 X", 0.5f);
            setParameter(*plugin, "FX 1 Y", 0.5f);

            // Both formats hand parameter values over with a process call: one block of silence
            // delivers them, and the prepare below starts the effect from its reset.
            plugin->prepareToPlay(sampleRate, blockSize);
            buffer.clear();
            plugin->processBlock(buffer, midi);
        }
        // JUCE's VST3 host skips a prepare with unchanged settings while the plug-in is active.
        plugin->releaseResources();
        plugin->prepareToPlay(sampleRate, blockSize);

        const auto render = [&](int count) {
            for (int b = 0; b < count; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom(c, 0, noise, c, offset, blockSize);
                offset = (offset + blockSize) % noiseLength;
                plugin->processBlock(buffer, midi);
                benchmark::DoNotOptimize(buffer.getReadPointer(0));
            }
        };
        const long faultsBefore = minorFaultsOfThisThread();
        const double start = threadSeconds();
        render(blocks);
        const double coldSeconds = threadSeconds() - start;
        faults += minorFaultsOfThisThread() - faultsBefore;

        render(9 * blocks);
        const double steadyStart = threadSeconds();
        render(blocks);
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
BENCHMARK(BM_HostedStart)
    ->ArgsProduct({ { 0, 1 }, benchmark::CreateDenseRange(0, numEffectTypes - 1, 1), { 0, 1 } })
    ->ArgNames({ "vst3", "type", "fresh" })->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const quorvane_host::ScopedEmptyHome home;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        quorvane_host::PluginHost host;
        pluginHost = &host;
        benchmark::RunSpecifiedBenchmarks();
        pluginHost = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
