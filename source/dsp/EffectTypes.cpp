/*
 * Maps an effect type number to the name the user sees and to a factory for its processor through
 * a single constexpr table, checked at compile time to hold one row per type in enum order; both
 * public functions clamp the index before the lookup.
 */
#include "dsp/EffectTypes.h"

#include "dsp/EffectProcessors.h"

#include <iterator>

namespace Quorvane
{

namespace
{
    // One instantiation per processor class gives each row a plain function pointer, which a
    // constexpr table can hold.
    template <class P>
    std::unique_ptr<EffectProcessor> make()
    {
        return std::make_unique<P>();
    }

    struct Row
    {
        EffectType type;
        const char* name;
        std::unique_ptr<EffectProcessor> (*create)();
    };

    // The one table of effects, in type order.
    constexpr Row effects[] = {
        { thru, "THRU", &make<EffectProcessor> },
        { panAmp, "PAN AMP", &make<PanAmpProcessor> },
        { pingPong, "PING-PONG", &make<PingPongProcessor> },
        { metalizer, "METALIZER", &make<MetalizerProcessor> },
        { ringTrasher, "RING TRASHER", &make<RingTrasherProcessor> },
        { chore, "CHORE", &make<ChoreProcessor> },
        { drilla, "DRILLA", &make<DrillaProcessor> },
        { peakEQ, "PEAK EQ", &make<PeakEQProcessor> },
        { notchEQ, "NOTCH EQ", &make<NotchEQProcessor> },
        { lowpass, "LPF", &make<LowpassProcessor> },
        { highpass, "HPF", &make<HighpassProcessor> },
        { bandpass, "BPF", &make<BandpassProcessor> },
        { screamo, "SCREAMO", &make<ScreamoProcessor> },
        { botDelay, "BOT DELAY", &make<BotDelayProcessor> },
        { lofi, "LOFI", &make<LofiProcessor> },
        { verb, "VERB", &make<VerbProcessor> },
        { pitcha, "PITCHA", &make<PitchaProcessor> },
        { ring, "RING", &make<RingProcessor> },
        { phased, "PHASED", &make<PhasedProcessor> },
        { saturate, "SATURATE", &make<SaturateProcessor> },
        { fold, "FOLD", &make<FoldProcessor> },
        { transient, "TRANSIENT", &make<TransientProcessor> },
        { vowel, "VOWEL", &make<VowelProcessor> },
        { spectre, "SPECTRE", &make<SpectreProcessor> },
    };

    // Row i must hold type i, since row() indexes the array by the type number directly.
    constexpr bool rowsInTypeOrder()
    {
        for (int i = 0; i < (int) std::size(effects); ++i)
            if (effects[i].type != i)
                return false;
        return true;
    }
    static_assert(std::size(effects) == numEffectTypes && rowsInTypeOrder(), "one row per type, in type order");

    // Out-of-range indices clamp to the nearest end: -3 yields the THRU row and 30 yields the
    // SPECTRE row, so no lookup reads past the array.
    const Row& row(int index) { return effects[juce::jlimit(0, numEffectTypes - 1, index)]; }
} // namespace

// Each call builds a new processor that the caller owns.
std::unique_ptr<EffectProcessor> createEffectProcessor(int index) { return row(index).create(); }

const char* effectName(int index) { return row(index).name; }

} // namespace Quorvane
