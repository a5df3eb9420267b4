// What the factory bank costs an instance at creation: the whole installation (once per user and
// bank version: every preset written) and the check every later instance makes.

#include "BenchSupport.h"

#include "persistence/FactoryBank.h"
#include "processor/PluginProcessor.h"

namespace
{

struct Scratch
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quorvane-bench-bank", "");
    juce::File presets = folder.getChildFile("Presets");
    juce::PropertiesFile settings { folder.getChildFile("Quorvane.prefs"),
                                    Quorvane::PluginProcessor::getSettingsFileOptions() };
    ~Scratch() { folder.deleteRecursively(); }
};

/** First start: every preset of the bank written into an empty folder (files are flushed to disk). */
void BM_FactoryBankInstall(benchmark::State& state)
{
    Scratch scratch;
    const auto& bank = Quorvane::FactoryBank::embedded();
    for (auto _ : state)
    {
        state.PauseTiming();
        scratch.presets.deleteRecursively();
        scratch.settings.removeValue(Quorvane::FactoryBank::installedVersionKey);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bank.installIfNewer(scratch.presets, scratch.settings));
    }
    state.counters["presets"] = (double) bank.getPresets().size();
}
BENCHMARK(BM_FactoryBankInstall)->Unit(benchmark::kMillisecond)->UseRealTime();

/** Every later instance: the bank is current, nothing is written. */
void BM_FactoryBankCurrent(benchmark::State& state)
{
    Scratch scratch;
    const auto& bank = Quorvane::FactoryBank::embedded();
    bank.installIfNewer(scratch.presets, scratch.settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(bank.installIfNewer(scratch.presets, scratch.settings));
}
BENCHMARK(BM_FactoryBankCurrent);

} // namespace
