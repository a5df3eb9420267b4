#pragma once

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The benchmark main keeps a juce::ScopedJuceInitialiser_GUI alive for the whole run.
namespace bench_support
{

/** A play head at 120 BPM whose time the benchmark advances. */
class BenchPlayHead : public juce::AudioPlayHead
{
public:
    juce::int64 time = 0;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setTimeInSamples(time);
        info.setIsPlaying(true);
        return info;
    }
};

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(double sampleRate, int blockSize, juce::AudioPlayHead* playHead);

void setParameter(Quorvane::PluginProcessor& processor, const juce::String& id, float value);

/** Resident memory of this process in kilobytes (VmRSS). */
long residentKilobytes();

/** Runs the benchmark loop over processBlock and reports ns per stereo sample. When moving,
    X and Y of block 1 follow a slow sweep, changing every block. */
void runProcessBlock(benchmark::State& state, Quorvane::PluginProcessor& processor, BenchPlayHead& playHead,
                     int blockSize, bool moving);

/** The first 4 s after prepareToPlay, as a user hears an effect right after loading it, against
    the steady state of the same run: each iteration prepares the processor again (untimed),
    times 4 s of noise without pre-roll, so first writes to delay memory, tables and code are in
    the figure, renders 36 s untimed and times 4 s more. Timing both halves of one iteration in
    this thread's CPU time keeps the ratio steady on a shared machine, where two separate runs
    drift apart. Reports the cold ns per stereo sample, steady_ns and cold_over_steady (medians
    over iterations) and the page faults of the cold part; moving as for runProcessBlock. */
void runColdStart(benchmark::State& state, Quorvane::PluginProcessor& processor, BenchPlayHead& playHead,
                  int blockSize, bool moving);

} // namespace bench_support
