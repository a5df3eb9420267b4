// Whole-processor cost: the default chain, each effect type alone in block 1, and memory.

#include "BenchSupport.h"

#include "dsp/EffectTypes.h"

using namespace bench_support;

namespace
{

void BM_DefaultChain(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    BenchPlayHead playHead;
    auto processor = makeProcessor(48000.0, blockSize, &playHead);
    runProcessBlock(state, *processor, playHead, blockSize, false);
}
BENCHMARK(BM_DefaultChain)->Arg(64)->Arg(512)->UseRealTime();

/** Effect type in block 1, the other five THRU, 48 kHz, block 512; arg 1 selects moving X and Y. */
void BM_Effect(benchmark::State& state)
{
    const int type = (int) state.range(0);
    const bool moving = state.range(1) != 0;
    BenchPlayHead playHead;
    auto processor = makeProcessor(48000.0, 512, &playHead);
    setParameter(*processor, "fx_type_ctl_0", (float) type);
    setParameter(*processor, "x_ctl_0", 0.5f);
    setParameter(*processor, "y_ctl_0", 0.5f);
    state.SetLabel(moving ? "moving" : "static");
    runProcessBlock(state, *processor, playHead, 512, moving);
}
BENCHMARK(BM_Effect)->ArgsProduct({ benchmark::CreateDenseRange(0, Quorvane::numEffectTypes - 1, 1), { 0, 1 } })
    ->ArgNames({ "type", "moving" })->UseRealTime();

/** BM_Effect's setting over the first 4 s after prepareToPlay, without pre-roll, against 4 s
    of the same run after 40 s. */
void BM_EffectCold(benchmark::State& state)
{
    const int type = (int) state.range(0);
    const bool moving = state.range(1) != 0;
    BenchPlayHead playHead;
    auto processor = makeProcessor(48000.0, 512, &playHead);
    setParameter(*processor, "fx_type_ctl_0", (float) type);
    setParameter(*processor, "x_ctl_0", 0.5f);
    setParameter(*processor, "y_ctl_0", 0.5f);
    state.SetLabel(moving ? "moving" : "static");
    runColdStart(state, *processor, playHead, 512, moving);
}
BENCHMARK(BM_EffectCold)->ArgsProduct({ benchmark::CreateDenseRange(0, Quorvane::numEffectTypes - 1, 1), { 0, 1 } })
    ->ArgNames({ "type", "moving" })->UseManualTime()->Iterations(15);

/** Resident memory of one processor: fresh and prepared (all THRU), then after every type ran
    once in every block. Reported as counters in MB; the timing is meaningless here. */
void BM_ResidentMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        const long before = residentKilobytes();
        BenchPlayHead playHead;
        auto processor = makeProcessor(48000.0, 512, &playHead);
        const long prepared = residentKilobytes();

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int type = 0; type < Quorvane::numEffectTypes; ++type)
        {
            for (int n = 0; n < 6; ++n)
                setParameter(*processor, "fx_type_ctl_" + juce::String(n), (float) type);
            for (int b = 0; b < 8; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, 512);
                processor->processBlock(buffer, midi);
            }
        }
        const long used = residentKilobytes();
        processor.reset();

        // Six delay effects selected when the processor is prepared: their lines are resident.
        const long beforeDelays = residentKilobytes();
        auto delays = makeProcessor(48000.0, 512, &playHead);
        const int delayTypes[] = { Quorvane::pingPong, Quorvane::metalizer, Quorvane::chore, Quorvane::drilla,
                                   Quorvane::botDelay, Quorvane::pitcha };
        for (int n = 0; n < 6; ++n)
            setParameter(*delays, "fx_type_ctl_" + juce::String(n), (float) delayTypes[n]);
        delays->prepareToPlay(48000.0, 512);
        const long sixDelays = residentKilobytes();

        state.counters["fresh_prepared_MB"] = (double) (prepared - before) / 1024.0;
        state.counters["after_all_types_MB"] = (double) (used - before) / 1024.0;
        state.counters["six_delays_prepared_MB"] = (double) (sixDelays - beforeDelays) / 1024.0;
    }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // JUCE's runtime must outlive every processor and go before the statics do.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
