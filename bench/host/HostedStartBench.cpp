// The start-up as a user meets it: the built LV2 (or VST3) loaded through JUCE's hosting
// classes, one effect in slot 1 at X = Y = 0.5, the other five THRU, 48 kHz, block 512, stereo
// noise, measured as BM_EffectCold measures the processor (StartAgainstSteady.h), from a new
// instance in every iteration with fresh set. The plug-in's own code is not linked, so the
// wrappers' costs are in the figures.

#include "PluginHost.h"
#include "StartAgainstSteady.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numEffectTypes = 24; // as the plug-in's type parameter says; checked when one is loaded
const char* const formats[] = { "LV2", "VST3" };

quorvane_host::PluginHost* pluginHost = nullptr;

void setParameter(juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            parameter->setValue(parameter->getValueForText(juce::String(value)));
}

/** The type at the top of the plug-in's type parameter. */
int lastType(juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == "FX 1 Type")
            return parameter->getText(1.0f, 100).getIntValue();
    return -1;
}

/** Stereo noise fed to a plug-in block by block, as a host feeds a track. */
struct NoiseFeed
{
    static constexpr int noiseLength = 1 << 16;
    juce::AudioBuffer<float> noise { 2, noiseLength + blockSize }, buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int offset = 0;

    NoiseFeed()
    {
        juce::Random random(1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }

    void render(juce::AudioPluginInstance& plugin, int count)
    {
        for (int b = 0; b < count; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, noise, c, offset, blockSize);
            offset = (offset + blockSize) % noiseLength;
            plugin.processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    }
};

/** A new instance; null, with the benchmark skipped, when it cannot be had. */
std::unique_ptr<juce::AudioPluginInstance> load(benchmark::State& state, const juce::String& format)
{
    juce::String error;
    auto plugin = pluginHost->load(format, sampleRate, blockSize, error);
    if (plugin == nullptr)
        state.SkipWithError(error.toRawUTF8());
    return plugin;
}

/** A new instance, prepared, with the effect in slot 1 at X = Y = 0.5; null, with the benchmark
    skipped, when it cannot be had. */
std::unique_ptr<juce::AudioPluginInstance> loadWithEffect(benchmark::State& state, const juce::String& format, int type)
{
    auto plugin = load(state, format);
    if (plugin == nullptr)
        return nullptr;
    if (lastType(*plugin) != numEffectTypes - 1)
    {
        state.SkipWithError("the plug-in's type parameter no longer has the benchmark's number of types");
        return nullptr;
    }
    setParameter(*plugin, "FX 1 Type", (float) type);
    setParameter(*plugin, "FX 1 X", 0.5f);
    setParameter(*plugin, "FX 1 Y", 0.5f);

    // Both formats hand parameter values over with a process call: one block of silence
    // delivers them.
    plugin->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin->processBlock(silence, midi);
    return plugin;
}

void BM_HostedStart(benchmark::State& state)
{
    const juce::String format = formats[state.range(0)];
    const int type = (int) state.range(1);
    const bool fresh = state.range(2) != 0; // a new instance every iteration, as right after loading

    NoiseFeed feed;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const auto prepare = [&] {
        if (plugin == nullptr || fresh)
            if ((plugin = loadWithEffect(state, format, type)) == nullptr)
                return false;
        // The prepare starts the effect from its reset. JUCE's VST3 host skips a prepare with
        // unchanged settings while the plug-in is active.
        plugin->releaseResources();
        plugin->prepareToPlay(sampleRate, blockSize);
        return true;
    };
    const auto render = [&](int count) { feed.render(*plugin, count); };
    start_against_steady::run(state, (int) (4.0 * sampleRate) / blockSize, blockSize, prepare, render);
}
BENCHMARK(BM_HostedStart)
    ->ArgsProduct({ { 0, 1 }, benchmark::CreateDenseRange(0, numEffectTypes - 1, 1), { 0, 1 } })
    ->ArgNames({ "vst3", "type", "fresh" })->UseManualTime()->Iterations(5);

/** A session load in a host that restores and renders on one thread, as offline and scripted
    hosts do: every iteration a new instance is prepared, given a saved state with the effect in
    slot 1 (X = Y = 0.5) and rendered at once, all on this thread. */
void BM_HostedSessionLoad(benchmark::State& state)
{
    const juce::String format = formats[state.range(0)];
    const int type = (int) state.range(1);

    juce::MemoryBlock saved;
    if (auto author = loadWithEffect(state, format, type))
        author->getStateInformation(saved);
    else
        return;

    NoiseFeed feed;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const auto prepare = [&] {
        plugin.reset();
        if ((plugin = load(state, format)) == nullptr)
            return false;
        plugin->prepareToPlay(sampleRate, blockSize);
        plugin->setStateInformation(saved.getData(), (int) saved.getSize());
        return true;
    };
    const auto render = [&](int count) { feed.render(*plugin, count); };
    start_against_steady::run(state, (int) (4.0 * sampleRate) / blockSize, blockSize, prepare, render);
}
BENCHMARK(BM_HostedSessionLoad)
    ->ArgsProduct({ { 0, 1 }, benchmark::CreateDenseRange(0, numEffectTypes - 1, 1) })
    ->ArgNames({ "vst3", "type" })->UseManualTime()->Iterations(5);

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
