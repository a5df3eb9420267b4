/*
 * Builds the editor's table of effects once. There is one entry per effect type, in type order,
 * each with a name, a group, a place in the group and help text, plus each group's colour and the
 * type indices of each group by position. A constexpr table of rows, in any order, supplies the
 * group, position and text. A static_assert checks at compile time that the table covers every
 * type exactly once. Lookups by type, such as colourOf, rely on entry i being type i.
 */
#include "editor/views/EffectsUIData.h"

#include "dsp/EffectTypes.h"
#include "gui/Colours.h"

#include <algorithm>
#include <iterator>

namespace Quorvane
{

namespace
{
    // A Row is one line of the table: the type it describes, its group, its position in the
    // group's picker row and its help text.
    struct Row
    {
        EffectType type;
        EffectsUIData::EffectGroups group;
        int position;
        const char* description;
    };

    // For each type from 0 to numEffectTypes - 1, this counts the rows naming it; any count other
    // than one, whether missing or duplicate, fails. Being constexpr lets the static_assert below
    // run it at compile time.
    template <size_t n>
    constexpr bool describesEveryTypeOnce(const Row (&rows)[n])
    {
        for (int type = 0; type < numEffectTypes; ++type)
        {
            int count = 0;
            for (const auto& row : rows)
                count += row.type == type ? 1 : 0;
            if (count != 1)
                return false;
        }
        return true;
    }
} // namespace

EffectsUIData::EffectsUIData()
{
    using P = Palette;

    effects.clear();
    // There is one colour per group, in EffectGroups order; colourOf indexes this list by group.
    groupColours = { P::purple.withMultipliedBrightness(1.2f), P::teal, P::green.withMultipliedBrightness(0.8f),
                     P::yellow.withMultipliedBrightness(0.9f), P::red, P::pink };
    groups.assign(numGroups, {});
    largestGroupSize = 0;

    // The editor's facts about each effect, keyed by its type; names come from the effect table.
    static constexpr Row rows[] = {
        { thru, utility, 0, "A dummy processor that lets the signal pass through." },
        { panAmp, utility, 1,
          "This processor alters the stereo position and the amplitude of the signal.\n\nX axis : stereo "
          "position\nY axis : amplitude" },
        { pingPong, delay, 0, "A tempo-synced ping pong delay.\n\nX axis : delay time\nY axis : effect depth" },
        { metalizer, delay, 1,
          "A metalizer effect with feedback damping.\n\nX axis : delay time\nY axis : effect depth" },
        { ringTrasher, distortion, 2,
          "A nasty saturated ring-modulator based on a phase distortion oscillator.\n\nX axis : oscillator "
          "frequency\nY axis : effect depth" },
        { chore, modulation, 0, "A chorus effect.\n\nX axis : modulation rate\nY axis : feedback" },
        { drilla, glitch, 1,
          "This effect loops small chunks of its input.\n\nX axis : chunk size, proportional to the tempo\nY "
          "axis : effect depth" },
        { peakEQ, utility, 2,
          "A classic single band Equalizer peak filter. This effect boosts the amplitude at the cutoff "
          "frequency.\n\nX axis : the cutoff frequency of the filter\nY axis : the peak gain and Q at the cutoff "
          "frequency" },
        { notchEQ, utility, 3,
          "A classic single band Equalizer notch filter. This effect attenuates the amplitude at the cutoff "
          "frequency.\n\nX axis : the cutoff frequency of the filter\n Y axis : controls the gain and Q at the "
          "cutoff frequency (lower values attenuate the amplitude)" },
        { lowpass, filter, 0,
          "A resonant lowpass filter : the frequencies above the cutoff frequency are attenuated.\n\nX axis : "
          "cutoff frequency\nY axis : resonance" },
        { highpass, filter, 1,
          "A resonant highpass filter : the frequencies below the cutoff frequency are attenuated.\n\nX axis : "
          "cutoff frequency\nY axis : resonance" },
        { bandpass, filter, 2,
          "A resonant bandpass filter : it emphasizes the frequencies around the cutoff frequency while lowering "
          "the others.\n\nX axis : cutoff frequency\nY axis : resonance" },
        { screamo, filter, 3,
          "A resonant lowpass filter with a much more aggressive sound than the regular LPF : the frequencies "
          "above the cutoff frequency are attenuated.\n\nX axis : cutoff frequency\nY axis : resonance" },
        { botDelay, delay, 2,
          "A tempo-synced delay with a some pitch-shifting in the feedback path.\n\nX axis : delay time\nY axis : "
          "effect depth" },
        { lofi, distortion, 3,
          "This processor applies bit crushing and samplerate reduction to the signal.\n\nX axis : samplerate "
          "reduction amount\nY axis : bit depth" },
        { verb, delay, 3, "A reverberation effect.\n\nX axis : reverberation time\nY axis : effect mix" },
        { pitcha, glitch, 0,
          "A simple pitch-shifter.\n\nX axis : pitch in the range -12 to +12 semitones\nY axis : effect mix" },
        { ring, modulation, 2,
          "This processor applies ring-modulation to the signal.\n\nX axis : modulation oscillator frequency\nY "
          "axis : effect mix" },
        { phased, modulation, 1, "A phase shifter.\n\nX axis : frequency\nY axis : feedback" },
        { saturate, distortion, 0, "A regular saturation effect.\n\nX axis : drive amount\nY axis : effect mix" },
        { fold, distortion, 1, "A foldover distortion.\n\nX axis : drive amount\nY axis : effect mix" },
        { transient, glitch, 2,
          "This processor keeps only the transients of the input signal.\nThis effect works best on percussive "
          "sounds.\n\nX axis : envelope release time\nY axis : detection sensitivity" },
        { vowel, modulation, 3, "A formant filter.\n\nX axis : vowel\nY axis : bandwidth" },
        { spectre, glitch, 3, "A weird frequency mangler.\n\nX axis : fundamental frequency\nY axis : delay times" },
    };

    static_assert(std::size(rows) == numEffectTypes && describesEveryTypeOnce(rows),
                  "one row for each effect type");

    for (int type = 0; type < numEffectTypes; ++type)
    {
        // The static_assert guarantees exactly one matching row, so the found iterator is never
        // end and can be dereferenced.
        const auto& row = *std::find_if(std::begin(rows), std::end(rows), [type](const Row& r) { return r.type == type; });
        // Appending in type order makes effects[type] the entry for that type.
        effects.emplace_back(effectName(type), row.group, row.position);
        effects.back().description = row.description;
    }

    // Counting the members first lets each group's vector be sized before positions are written
    // into it. largestGroupSize, which is 4 for this table, sets the picker's column count.
    std::vector<int> counts(numGroups, 0);
    for (const auto& effect : effects)
        ++counts[(size_t) effect.group];

    for (size_t g = 0; g < groups.size(); ++g)
    {
        groups[g].resize((size_t) counts[g]);
        largestGroupSize = juce::jmax(largestGroupSize, counts[g]);
    }

    // Each slot is filled by the effect whose position it is. Positions must run from 0 to count -
    // 1 within a group without repeats; otherwise the write goes past the vector or overwrites a
    // slot. The table keeps this rule: each of the six groups has four rows at positions 0 to 3,
    // so distortion, for one, reads saturate, fold, ringTrasher, lofi.
    for (size_t i = 0; i < effects.size(); ++i)
        groups[(size_t) effects[i].group][(size_t) effects[i].position] = (int) i;
}

juce::Colour EffectsUIData::colourOf(int effectType) const
{
    // Types below 0 map to entry 0 and types past the end map to the last entry, so any int picks
    // a group colour.
    const auto row = (size_t) juce::jlimit(0, (int) effects.size() - 1, effectType);
    return groupColours[(size_t) effects[row].group];
}

} // namespace Quorvane
