// quorvane-make-presets: writes the factory preset bank from the table below, the bank's single
// source. Each preset is set up on a real processor and saved with the processor's own state
// writer; its output gain is chosen so that the demo loop comes out as loud as it goes in.
//
//   quorvane-make-presets resources/presets        write the bank and its index
//   quorvane-make-presets --readme                 print the README's table of the bank

#include "DemoLoop.h"

#include "persistence/XmlFiles.h"

#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{

enum Fx
{
    THRU, PAN_AMP, PING_PONG, METALIZER, RING_TRASHER, CHORE, DRILLA, PEAK_EQ, NOTCH_EQ, LPF, HPF, BPF,
    SCREAMO, BOT_DELAY, LOFI, VERB, PITCHA, RING, PHASED, SATURATE, FOLD, TRANSIENT, VOWEL, SPECTRE
};

/** A step sequence: steps per whole note (16 = sixteenths, 8 = eighths, 4 = quarters) and the
    values of its steps, played forwards. An empty sequence is off. */
struct Seq
{
    int divisions = 0;
    std::vector<float> steps;
};

struct Slot
{
    Fx fx;
    float x, y;
    Seq xSeq {}, ySeq {};
};

struct Row
{
    int since; // bank version that introduced the preset
    const char* category;
    const char* name;
    const char* description;
    std::vector<Slot> slots;
    float dryWet = 100.0f;       // the starting point: lowered in 5 % steps where the level asks for it
    float inputDecibels = 0.0f;
};

// Tempo-synced X values. PING-PONG and BOT DELAY pick their division with round(10 X + 1),
// DRILLA its chunk with round(6 X + 1).
constexpr float echo16th = 0.4f, echoDotted16th = 0.5f, echo8th = 0.6f, echoDotted8th = 0.7f, echoQuarter = 0.8f,
                echoHalf = 0.9f;
constexpr float chunkQuarter = 1.0f, chunk8th = 0.834f, chunk16th = 0.667f, chunk32nd = 0.5f;

// RING and RING TRASHER: X is a note from 36 to 107; SPECTRE: a fundamental from note 36 to 59.
constexpr float ringNote(int note) { return (float) (note - 36) / 71.0f; }
constexpr float spectreNote(int note) { return (float) (note - 36) / 23.0f; }
// PITCHA: X is an interval from -12 to +12 semitones.
constexpr float pitchaInterval(int semitones) { return (float) (semitones + 12) / 24.0f; }
// VOWEL: X picks one of five vowels, round(4 X + 1).
constexpr float vowel(int v) { return (float) (v - 1) / 4.0f; }

const std::vector<Row> bank = {
    // ---------------------------------------------------------------- Filters & Sweeps
    { 1, "Filters & Sweeps", "Warm Low-Pass", "Gentle low-pass at 2 kHz with a touch of resonance: rounds off the top.",
      { { LPF, 0.42f, 0.25f } } },
    { 1, "Filters & Sweeps", "Resonant Sixteenth Ramp", "Resonant low-pass climbing a bar-long staircase in sixteenths.",
      { { LPF, 0.3f, 0.6f,
          { 16, { 0.12f, 0.17f, 0.22f, 0.27f, 0.32f, 0.37f, 0.42f, 0.47f, 0.52f, 0.57f, 0.62f, 0.67f, 0.72f, 0.77f, 0.82f, 0.87f } } } } },
    { 1, "Filters & Sweeps", "Telephone Line", "Band-limited to 1-3 kHz and lightly driven, like a phone call.",
      { { HPF, 0.28f, 0.2f }, { LPF, 0.5f, 0.2f }, { SATURATE, 0.8f, 1.0f } }, 100.0f, 6.0f },
    { 1, "Filters & Sweeps", "Acid Screamer", "Driven resonant filter hopping through an acid-style eighth-note line.",
      { { SCREAMO, 0.3f, 0.75f, { 8, { 0.15f, 0.45f, 0.2f, 0.6f, 0.15f, 0.35f, 0.7f, 0.25f } } } } },
    { 1, "Filters & Sweeps", "Talking Vowels", "Formant filter that speaks a new vowel every eighth note.",
      { { VOWEL, 0.0f, 0.85f, { 8, { vowel(1), vowel(3), vowel(2), vowel(5), vowel(4), vowel(2), vowel(1), vowel(5) } } } },
      60.0f, 6.0f },
    { 1, "Filters & Sweeps", "Wah Quarter Steps", "Band-pass wah stepping up and down on every beat.",
      { { BPF, 0.3f, 0.7f, { 4, { 0.18f, 0.32f, 0.46f, 0.32f } } } }, 60.0f, 6.0f },
    { 1, "Filters & Sweeps", "Airy Lift", "Clears the mud below 250 Hz and lifts the air around 10 kHz.",
      { { NOTCH_EQ, 0.12f, 0.75f }, { PEAK_EQ, 0.74f, 0.1f } } },

    // ---------------------------------------------------------------- Echoes
    { 1, "Echoes", "Dotted-Eighth Ping-Pong", "Classic dotted-eighth echoes bouncing left and right.",
      { { PING_PONG, echoDotted8th, 0.5f } } },
    { 1, "Echoes", "Sixteenth Slapback", "Short sixteenth-note slap that thickens without smearing.",
      { { PING_PONG, echo16th, 0.25f } } },
    { 1, "Echoes", "Dark Tape Echo", "Quarter-note echoes through a dull low-pass and warm saturation.",
      { { PING_PONG, echoQuarter, 0.65f }, { LPF, 0.38f, 0.1f }, { SATURATE, 0.3f, 0.5f } }, 65.0f },
    { 1, "Echoes", "Rising Robot Echoes", "Eighth-note echoes that climb in pitch with every repeat.",
      { { BOT_DELAY, echo8th, 0.35f } }, 70.0f },
    { 1, "Echoes", "Octave Echo Trail", "Quarter-note echoes, each an octave above the last, fading upwards.",
      { { BOT_DELAY, echoQuarter, 0.5f }, { LPF, 0.7f, 0.0f } }, 60.0f },
    { 1, "Echoes", "Half-Note Canyon", "Long half-note echoes melting into a big plate.",
      { { PING_PONG, echoHalf, 0.7f }, { VERB, 0.6f, 0.3f } } },

    // ---------------------------------------------------------------- Modulation
    { 1, "Modulation", "Slow Chorus", "Slow, wide chorus for pads and chords.",
      { { CHORE, 0.35f, 0.15f } } },
    { 1, "Modulation", "Seasick Vibrato", "Fast, deep pitch wobble of a worn cassette.",
      { { CHORE, 0.82f, 0.0f } } },
    { 1, "Modulation", "Stepped Phaser", "Phaser notches jumping to a new place every eighth note.",
      { { PHASED, 0.5f, 0.7f, { 8, { 0.1f, 0.5f, 0.25f, 0.8f, 0.15f, 0.6f, 0.35f, 0.95f } } } } },
    { 1, "Modulation", "Gliding Phaser", "Feedback phaser swept up and down over a bar.",
      { { PHASED, 0.5f, 0.85f,
          { 16, { 0.0f, 0.12f, 0.25f, 0.38f, 0.5f, 0.62f, 0.75f, 0.88f, 1.0f, 0.88f, 0.75f, 0.62f, 0.5f, 0.38f, 0.25f, 0.12f } } } } },
    { 1, "Modulation", "Eighth-Note Auto-Pan", "Moves the sound from side to side on every eighth note.",
      { { PAN_AMP, 0.5f, 0.8f, { 8, { 0.2f, 0.8f } } } } },
    { 1, "Modulation", "Metallic Flanger", "Short metallic comb swept slowly through its range, flanger style.",
      { { METALIZER, 0.3f, 0.5f,
          { 4, { 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f } } } } },
    { 1, "Modulation", "Ring Shimmer", "A little ring modulation for a glassy, bell-like edge.",
      { { RING, ringNote(81), 0.25f }, { CHORE, 0.3f, 0.1f } } },

    // ---------------------------------------------------------------- Lo-Fi & Dirt
    { 1, "Lo-Fi & Dirt", "Warm Tape Saturation", "Soft tape-like saturation with the highs rolled off.",
      { { SATURATE, 0.3f, 0.65f }, { LPF, 0.75f, 0.0f } } },
    { 1, "Lo-Fi & Dirt", "8-Bit Crunch", "Coarse bit depth and a lowered sample rate, like an old console.",
      { { LOFI, 0.75f, 0.35f } }, 70.0f },
    { 1, "Lo-Fi & Dirt", "Dusty Sampler", "Gritty early-sampler sound: reduced rate, dull top, gentle drive.",
      { { LOFI, 0.88f, 0.7f }, { LPF, 0.55f, 0.1f }, { SATURATE, 0.2f, 0.4f } }, 80.0f },
    { 1, "Lo-Fi & Dirt", "Fuzz Box", "Hard fuzz with the fizz filtered away.",
      { { SATURATE, 0.85f, 1.0f }, { LPF, 0.5f, 0.15f } }, 80.0f },
    { 1, "Lo-Fi & Dirt", "Wavefolder Grit", "West-coast wavefolding that adds rich upper harmonics.",
      { { FOLD, 0.3f, 0.5f } }, 75.0f },
    { 1, "Lo-Fi & Dirt", "Broken Radio", "Thin, crackling AM radio: narrow band, crushed, ring-bent.",
      { { HPF, 0.3f, 0.3f }, { LOFI, 0.7f, 0.55f }, { RING_TRASHER, ringNote(60), 0.15f }, { LPF, 0.45f, 0.3f },
        { SATURATE, 0.5f, 0.8f } } },
    { 1, "Lo-Fi & Dirt", "Crushed Sixteenths", "Sample rate changing on every sixteenth, from clean to crushed.",
      { { LOFI, 0.8f, 0.6f, { 16, { 1.0f, 0.6f, 0.9f, 0.3f, 1.0f, 0.75f, 0.45f, 0.15f } } } }, 80.0f },

    // ---------------------------------------------------------------- Rhythmic
    { 1, "Rhythmic", "Trance Gate", "Chops the sound into a sixteenth-note gate pattern.",
      { { PAN_AMP, 0.5f, 0.8f, { 0, {} }, { 16, { 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1 } } } } },
    { 1, "Rhythmic", "Eighth Stutter", "Repeats eighth-note chunks, blended in on the off-beats.",
      { { DRILLA, chunk8th, 0.9f, { 0, {} }, { 8, { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f } } } } },
    { 1, "Rhythmic", "Retrigger Build", "Retrigger that halves its chunk every beat, from quarters to thirty-seconds.",
      { { DRILLA, chunkQuarter, 0.85f, { 4, { chunkQuarter, chunk8th, chunk16th, chunk32nd } } } } },
    { 1, "Rhythmic", "Transient Chopper", "Keeps only the hits, with the gate length changing every eighth.",
      { { TRANSIENT, 0.6f, 0.7f, { 8, { 0.4f, 0.8f, 0.5f, 1.0f } } } }, 60.0f },
    { 1, "Rhythmic", "Filter Groove", "Low-pass rhythm: the cutoff jumps in a syncopated sixteenth pattern.",
      { { LPF, 0.3f, 0.5f, { 16, { 0.7f, 0.2f, 0.3f, 0.65f, 0.2f, 0.55f, 0.2f, 0.3f } } } } },
    { 1, "Rhythmic", "Ring Mod Arpeggio", "Ring modulator playing an A-minor arpeggio in sixteenths.",
      { { RING, ringNote(57), 0.6f,
          { 16, { ringNote(57), ringNote(60), ringNote(64), ringNote(69), ringNote(64), ringNote(60), ringNote(72), ringNote(64) } } } },
      55.0f },
    { 1, "Rhythmic", "Echo Throws", "Echoes thrown in only on the last beat of each bar.",
      { { PING_PONG, echo8th, 0.0f, { 0, {} }, { 4, { 0.0f, 0.0f, 0.0f, 1.0f } } } } },

    // ---------------------------------------------------------------- Spaces
    { 1, "Spaces", "Small Plate", "Short, bright plate that adds space without distance.",
      { { VERB, 0.3f, 0.25f } } },
    { 1, "Spaces", "Large Plate", "Long, lush plate for vocals and leads.",
      { { VERB, 0.7f, 0.35f } } },
    { 1, "Spaces", "Endless Hall", "Near-infinite decay: a pad from anything.",
      { { VERB, 0.97f, 0.5f } } },
    { 1, "Spaces", "Dark Chamber", "Muffled, distant room behind a low-pass.",
      { { LPF, 0.4f, 0.1f }, { VERB, 0.6f, 0.45f } }, 85.0f },
    { 1, "Spaces", "Shimmer Space", "Octave-up shimmer feeding a long plate.",
      { { PITCHA, pitchaInterval(12), 0.3f }, { VERB, 0.85f, 0.5f } }, 80.0f },
    { 1, "Spaces", "Ambient Echo Wash", "Chorused quarter-note echoes drowned in reverb.",
      { { PING_PONG, echoQuarter, 0.6f }, { CHORE, 0.2f, 0.1f }, { VERB, 0.8f, 0.45f } }, 70.0f },
    { 1, "Spaces", "Gated Plate", "Big plate cut short after every hit, eighties drum style.",
      { { VERB, 0.75f, 0.7f }, { TRANSIENT, 1.0f, 0.9f } }, 70.0f },

    // ---------------------------------------------------------------- Pitch & Harmonics
    { 1, "Pitch & Harmonics", "Octave Down", "Adds a sub octave under the sound.",
      { { PITCHA, pitchaInterval(-12), 0.5f } } },
    { 1, "Pitch & Harmonics", "Fifth Harmonizer", "Adds a fifth above for instant power chords.",
      { { PITCHA, pitchaInterval(7), 0.45f } } },
    { 1, "Pitch & Harmonics", "Detuned Doubler", "Slightly detuned copy with chorus: a wide double-tracked sound.",
      { { PITCHA, 0.508f, 0.5f }, { CHORE, 0.25f, 0.0f } } },
    { 1, "Pitch & Harmonics", "Harmonic Resonator", "Rebuilds the sound from the harmonics of A, like a resonant string.",
      { { SPECTRE, spectreNote(45), 0.05f } }, 50.0f },
    { 1, "Pitch & Harmonics", "Octave Jumper", "Pitch jumping between octave down, unison and octave up in eighths.",
      { { PITCHA, 0.5f, 0.6f, { 8, { pitchaInterval(-12), pitchaInterval(0), pitchaInterval(12), pitchaInterval(0) } } } } },
    { 1, "Pitch & Harmonics", "Drone Chords", "Resonator following a bass line A, F, C, G, one note per bar.",
      { { SPECTRE, spectreNote(45), 0.03f, { 1, { spectreNote(45), spectreNote(41), spectreNote(48), spectreNote(43) } } } },
      50.0f },
    { 1, "Pitch & Harmonics", "Bell Tones", "Ring modulation on a high A, softened in a plate: metallic bells.",
      { { RING, ringNote(81), 0.45f }, { VERB, 0.55f, 0.3f } }, 80.0f },

    // ---------------------------------------------------------------- Extreme
    { 1, "Extreme", "Total Destruction", "Screaming filter, wavefolder and bit crusher: nothing survives.",
      { { SCREAMO, 0.5f, 0.9f }, { FOLD, 0.55f, 1.0f }, { LOFI, 0.6f, 0.3f } }, 85.0f },
    { 1, "Extreme", "Glitch Machine", "Stutter, crusher and pitch all sequenced: controlled chaos.",
      { { DRILLA, chunk16th, 0.8f, { 16, { chunk16th, chunk32nd, chunk16th, chunk8th, chunk32nd, chunk16th, 0.33f, chunk8th } } },
        { LOFI, 0.8f, 0.5f, { 16, { 1.0f, 0.4f, 1.0f, 0.9f, 0.2f, 1.0f, 0.7f, 0.3f } } },
        { PITCHA, 0.5f, 0.5f, { 8, { pitchaInterval(0), pitchaInterval(12), pitchaInterval(-5), pitchaInterval(0) } } } } },
    { 1, "Extreme", "Robot Voice", "Ring-trashed formants: a talking machine.",
      { { RING_TRASHER, ringNote(48), 0.6f }, { VOWEL, vowel(4), 0.7f, { 8, { vowel(4), vowel(1), vowel(3), vowel(5) } } } }, 80.0f },
    { 1, "Extreme", "Metal Factory", "Feedback comb clanging through a sequence of pitches, then folded.",
      { { METALIZER, 0.3f, 1.0f, { 16, { 0.2f, 0.35f, 0.2f, 0.5f, 0.25f, 0.4f, 0.6f, 0.3f } } }, { FOLD, 0.2f, 0.4f } }, 80.0f },
    { 1, "Extreme", "Pitch Spiral", "Climbing robot echoes through a resonant phaser: an endless spiral.",
      { { BOT_DELAY, echoDotted16th, 0.85f }, { PHASED, 0.6f, 0.9f } }, 70.0f },
    { 1, "Extreme", "Chaos Chain", "Peaking boost, ring modulator and shifter, each on its own sequence.",
      { { PEAK_EQ, 0.4f, 0.6f, { 16, { 0.2f, 0.5f, 0.3f, 0.7f, 0.25f, 0.6f } } },
        { RING, ringNote(57), 0.5f, { 8, { ringNote(57), ringNote(69), ringNote(52), ringNote(64), ringNote(60) } } },
        { PITCHA, 0.5f, 0.4f, { 4, { pitchaInterval(0), pitchaInterval(-7), pitchaInterval(5) } } } } },
};

void setParameter(QuorvaneAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void setSequence(QuorvaneAudioProcessor& processor, int block, int axis, const Seq& seq)
{
    if (seq.divisions == 0)
        return;
    const auto& active = axis == 0 ? processor.xSeqActiveIDs : processor.ySeqActiveIDs;
    const auto& divisions = axis == 0 ? processor.xSeqDivisionsIDs : processor.ySeqDivisionsIDs;
    const auto& steps = axis == 0 ? processor.xSeqStepsIDs : processor.ySeqStepsIDs;
    auto& row = axis == 0 ? processor.xSequenceData[(size_t) block] : processor.ySequenceData[(size_t) block];
    setParameter(processor, active[(size_t) block], 1.0f);
    setParameter(processor, divisions[(size_t) block], (float) seq.divisions);
    setParameter(processor, steps[(size_t) block], (float) seq.steps.size());
    for (size_t k = 0; k < row.size(); ++k)
        row[k] = k < seq.steps.size() ? seq.steps[k] : 0.0f;
}

/** A fresh processor in the state the row describes, with the given output gain. */
std::unique_ptr<QuorvaneAudioProcessor> makeProcessor(const Row& row, float outputDecibels)
{
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    for (size_t b = 0; b < row.slots.size(); ++b)
    {
        const auto& slot = row.slots[b];
        setParameter(*processor, processor->fxTypeIDs[b], (float) slot.fx);
        setParameter(*processor, processor->xControlIDs[b], slot.x);
        setParameter(*processor, processor->yControlIDs[b], slot.y);
        setSequence(*processor, (int) b, 0, slot.xSeq);
        setSequence(*processor, (int) b, 1, slot.ySeq);
    }
    setParameter(*processor, QuorvaneAudioProcessor::globalDryWetParamID, row.dryWet);
    setParameter(*processor, QuorvaneAudioProcessor::globalAmpInParamID, row.inputDecibels);
    setParameter(*processor, QuorvaneAudioProcessor::globalAmpOutParamID, outputDecibels);
    processor->presetsManager.setCurrentPresetName(row.name);
    return processor;
}

juce::AudioBuffer<float> renderLoop(QuorvaneAudioProcessor& processor)
{
    auto audio = quorvane::demo::makeLoop();
    quorvane::demo::render(processor, audio, quorvane::demo::loopSampleRate);
    return audio;
}

float peakOf(const juce::AudioBuffer<float>& audio)
{
    return juce::jmax(audio.getMagnitude(0, 0, audio.getNumSamples()), audio.getMagnitude(1, 0, audio.getNumSamples()));
}

/** The output gain (dB, 0.1 dB steps) that brings the row's render of the demo loop to the dry
    loop's RMS with its peak below -0.5 dBFS. The output gain scales only the wet path, after
    every effect, so one render at 0 dB and one with the wet path almost muted give the wet and
    dry parts, and the gain follows from them without rendering again. */
float matchOutputGain(const Row& row, double dryDecibels)
{
    auto full = renderLoop(*makeProcessor(row, 0.0f));
    const auto dry = renderLoop(*makeProcessor(row, -70.0f));
    auto& wet = full;
    for (int c = 0; c < 2; ++c)
        wet.addFrom(c, 0, dry, c, 0, dry.getNumSamples(), -1.0f);

    const auto levelAt = [&](float decibels, bool peakOnly) {
        const float g = juce::Decibels::decibelsToGain(decibels);
        juce::AudioBuffer<float> mix(2, dry.getNumSamples());
        for (int c = 0; c < 2; ++c)
        {
            mix.copyFrom(c, 0, dry, c, 0, dry.getNumSamples());
            mix.addFrom(c, 0, wet, c, 0, wet.getNumSamples(), g);
        }
        return peakOnly ? (double) juce::Decibels::gainToDecibels(peakOf(mix)) : quorvane::demo::rmsDecibels(mix);
    };

    // The level rises with the gain as long as wet and dry do not cancel: search by halving.
    float low = -40.0f, high = 6.0f;
    // Peaks include the reset transients of the effects: a preset load restarts them too.
    for (int i = 0; i < 30; ++i)
    {
        const float mid = 0.5f * (low + high);
        (levelAt(mid, false) < dryDecibels ? low : high) = mid;
    }
    float decibels = std::round(10.0f * 0.5f * (low + high)) / 10.0f;
    while (decibels > -40.0f && levelAt(decibels, true) > -0.2)
        decibels -= 0.1f;
    return decibels;
}

int writeBank(const juce::File& folder)
{
    const auto dryLevel = quorvane::demo::rmsDecibels(quorvane::demo::makeLoop());

    juce::String index = "# The factory preset bank, written by quorvane-make-presets from its table; do not edit.\n"
                         "# since<TAB>category<TAB>name: since is the bank version that introduced the preset.\n";
    int problems = 0, sequenced = 0;

    juce::Array<juce::File> written;
    for (const auto& original : bank)
    {
        // Where the wet signal cannot reach the loop's level within the peak limit (quiet
        // filters, reset transients), more of the dry signal carries it.
        auto row = original;
        float outputDecibels = 0.0f;
        juce::AudioBuffer<float> audio;
        double difference = 0.0;
        for (;; row.dryWet -= 5.0f)
        {
            outputDecibels = matchOutputGain(row, dryLevel);
            audio = renderLoop(*makeProcessor(row, outputDecibels));
            difference = quorvane::demo::rmsDecibels(audio) - dryLevel;
            if (std::abs(difference) <= 1.0 || row.dryWet <= 50.0f)
                break;
        }

        auto processor = makeProcessor(row, outputDecibels);
        const auto file = folder.getChildFile(row.category).getChildFile(juce::String(row.name) + ".qvnp");
        if (! quorvane::xmlfiles::writeFile(*processor->saveState(false, false), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        index << row.since << "\t" << row.category << "\t" << row.name << "\n";
        written.add(file);

        // Check the written file as a user would hear it.
        auto check = std::make_unique<QuorvaneAudioProcessor>();
        check->restoreState(quorvane::xmlfiles::readFile(file).get(), false, false);
        audio = renderLoop(*check);
        difference = quorvane::demo::rmsDecibels(audio) - dryLevel;
        const auto peak = juce::Decibels::gainToDecibels(peakOf(audio));
        const bool ok = std::abs(difference) <= 2.0 && peak <= -0.1f;
        problems += ok ? 0 : 1;
        for (const auto& slot : row.slots)
            if (! slot.xSeq.steps.empty() || ! slot.ySeq.steps.empty())
            {
                ++sequenced;
                break;
            }
        std::cout << (ok ? "   " : "!! ") << row.category << "/" << row.name << ": output "
                  << juce::String(outputDecibels, 1) << " dB, dry/wet " << row.dryWet << " %, level " << juce::String(difference, 2)
                  << " dB, peak " << juce::String(peak, 2) << " dBFS\n";
    }

    // Files of presets that left the table go, so that the folder holds the bank and nothing else.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.qvnp", juce::File::findFiles))
        if (! written.contains(entry.getFile()))
            entry.getFile().deleteFile();

    if (! folder.getChildFile("index.txt").replaceWithText(index, false, false, "\n"))
    {
        std::cerr << "cannot write the index\n";
        return 1;
    }
    std::cout << bank.size() << " presets, " << sequenced << " with sequences, " << problems << " off level\n";
    return problems == 0 ? 0 : 1;
}

void printReadmeTable()
{
    std::cout << "| category | preset | what it does |\n|---|---|---|\n";
    for (const auto& row : bank)
        std::cout << "| " << row.category << " | " << row.name << " | " << row.description << " |\n";
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvane-make-presets FOLDER | --readme\n";
        return 2;
    }

    // Processors install the bank into the home folder they find: give them a scratch one.
    const auto home = juce::File::createTempFile("quorvane-presets-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::String argument = juce::String::fromUTF8(argv[1]);
        if (argument == "--readme")
            printReadmeTable();
        else
            result = writeBank(juce::File::getCurrentWorkingDirectory().getChildFile(argument));
    }
    home.deleteRecursively();
    return result;
}
