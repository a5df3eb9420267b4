/*
 * Holds the factory bank as a table of rows, each a chain of effect slots with normalised X and Y
 * values, optional step sequences, a mix, an input gain and numeric claims built with the Claim
 * helpers from the bank checks. Small conversion functions turn tempo divisions, notes, intervals,
 * vowels and frequencies into the X values the rows use, so the table reads in musical terms.
 * shapesHard and wantsHighQuality read a row's slots to decide whether its chain contains a
 * hard-driven shaper. factoryBank builds the whole table once and hands out the same vector to
 * every caller.
 */
#pragma once

// The factory bank's single source: every preset's chain, mix, input gain, description and what
// the description claims in numbers. quorvane-make-presets writes the bank from it (choosing
// only the output gain); the bank test checks the shipped files against the same claims.

#include "bank/BankChecks.h"

#include <vector>

namespace Quorvane::bank
{

// Each name takes its position as its value, so THRU is 0, the type activeSlots in the checks
// counts as an empty slot; inserting or reordering names shifts the value of every name after that
// point.
enum Fx
{
    THRU, PAN_AMP, PING_PONG, METALIZER, RING_TRASHER, CHORE, DRILLA, PEAK_EQ, NOTCH_EQ, LPF, HPF, BPF,
    SCREAMO, BOT_DELAY, LOFI, VERB, PITCHA, RING, PHASED, SATURATE, FOLD, TRANSIENT, VOWEL, SPECTRE
};

/** A step sequence: steps per whole note (16 = sixteenths, 8 = eighths, 4 = quarters) and the
    values of its steps, played forwards. An empty sequence is off. */
struct Seq
{
    // Steps per whole note, so 1 is one step per bar in 4/4, as Drone Chords uses; 0 together with
    // an empty step list is how rows write an unused sequence.
    int divisions = 0;
    // Need not hold as many values as divisions: Metallic Flanger has 16 steps at 4 divisions,
    // spanning 16 quarter notes (four bars), while Eighth-Note Auto-Pan alternates just 2 values
    // at 8 divisions.
    std::vector<float> steps;
};

// Initialised by position as effect, X, Y, X sequence, Y sequence; a row may stop after Y and
// leave both sequences empty.
struct Slot
{
    Fx fx;
    // Normalised controls that the helpers above produce: for example filterHz(2000) is sqrt(1900
    // / 10900) = 0.4175, which is why Warm Low-Pass uses 0.42 for its 2 kHz cutoff (100 + 10900 *
    // 0.42^2 = 2023 Hz).
    float x, y;
    // To sequence only Y, the X sequence has to be written out as { 0, {} }, as Trance Gate and
    // Echo Throws do, since initialisation is by position.
    Seq xSeq {}, ySeq {};
};

// Initialised by position; rows that end after their slots take the defaults below, fully wet at 0
// dB input with no claims.
struct Row
{
    int since; // bank version that introduced the preset
    // Compared as text with noiseFloorExemptCategory, so only rows spelled exactly "Extreme" skip
    // the noise-floor rule in brokenRules.
    const char* category;
    const char* name;
    const char* description;
    std::vector<Slot> slots;
    // The mix; rows that leave it out get 100, and the table's values run from 35 to 100.
    float dryWet = 100.0f;
    // Input gain in decibels; only Gated Plate and Space Station raise it, by 6 dB. The output
    // gain is not part of a row.
    float inputDecibels = 0.0f;
    // Every claim here is measured by measure() and reported by brokenRules when it fails; for
    // instance bandChange(6000, 12000, -60, -10) passes only if the 6-12 kHz band, relative to 1-2
    // kHz and against the dry, ends up between 10 and 60 dB lower. A row with no claims is held
    // only to the general rules.
    std::vector<Claim> claims {};
};

// Tempo-synced X values. PING-PONG and BOT DELAY pick their division with round(10 X + 1),
// DRILLA its chunk with round(6 X + 1).
constexpr float echo64th = 0.0f, echo32nd = 0.1f, echo16th = 0.4f, echoDotted16th = 0.5f, echo8th = 0.6f,
                echoDotted8th = 0.7f, echoQuarter = 0.8f, echoHalf = 0.9f;
constexpr float chunkQuarter = 1.0f, chunk8th = 0.834f, chunk16th = 0.667f, chunk32nd = 0.5f;

// RING and RING TRASHER: X is a note from 36 to 107; SPECTRE: a fundamental from note 36 to 59.
constexpr float ringNote(int note) { return (float) (note - 36) / 71.0f; }
// Both this and ringNote map their note range linearly onto 0..1, e.g. spectreNote(45) = 9 / 23 =
// 0.391 and ringNote(57) = 21 / 71 = 0.296; neither clamps, so a note outside the range yields an
// X below 0 or above 1.
constexpr float spectreNote(int note) { return (float) (note - 36) / 23.0f; }
// PITCHA: X is an interval from -12 to +12 semitones.
constexpr float pitchaInterval(int semitones) { return (float) (semitones + 12) / 24.0f; }
// VOWEL: X picks one of five vowels, round(4 X + 1).
constexpr float vowel(int v) { return (float) (v - 1) / 4.0f; }
// The filters' cutoff is 100 + 10900 X^2 Hz, the equalisers' centre 80 + 17920 X^2 Hz.
inline float filterHz(double hz) { return (float) std::sqrt(juce::jmax(0.0, hz - 100.0) / 10900.0); }
// Both invert the square law, so low frequencies get fine resolution in X: eqHz(10000) = sqrt(9920
// / 17920) = 0.744 but eqHz(90) = 0.024. Frequencies under the floor (100 or 80 Hz) clamp to X =
// 0, while nothing stops a frequency above the top of the range from giving X above 1.
inline float eqHz(double hz) { return (float) std::sqrt(juce::jmax(0.0, hz - 80.0) / 17920.0); }

/** A chain whose shapers alias audibly without oversampling: SATURATE or FOLD driven hard, a
    resonant SCREAMO pushed, or a ring modulator mixed in deep. */
inline bool shapesHard(const Slot& slot)
{
    // Only the slot's fixed X and Y are tested, not the values its sequences step through:
    // SATURATE and FOLD by X, SCREAMO and the ring modulators by Y. Fuzz Box's SATURATE at 0.85
    // counts, Telephone Line's at 0.45 does not.
    switch (slot.fx)
    {
        case SATURATE: return slot.x >= 0.6f;
        case FOLD: return slot.x >= 0.35f;
        case SCREAMO: return slot.y >= 0.7f;
        // RING falls through to the same Y threshold as RING_TRASHER, so Ring Mod Arpeggio at 0.6
        // counts and Ring Shimmer at 0.25 does not.
        case RING:
        case RING_TRASHER: return slot.y >= 0.5f;
        // Every other effect, THRU included, never makes a chain count as hard.
        default: return false;
    }
}

// True as soon as one slot shapes hard; a row with no slots, or none above its threshold, gives
// false.
inline bool wantsHighQuality(const Row& row)
{
    for (const auto& slot : row.slots)
        if (shapesHard(slot))
            return true;
    return false;
}

/** A gate in front of a crusher: LOFI's quantiser has no zero step, so it turns a noise floor
    into a buzz; the transient gate passes nothing that does not rise by 0.02 (-34 dBFS). */
const Slot crusherGate { TRANSIENT, 1.0f, 1.0f };

// The table is a function-local static, so it is built on the first call, thread-safe under C++11
// rules, and lives for the rest of the program; callers may keep the returned reference and
// iterate rows in the order written here.
inline const std::vector<Row>& factoryBank()
{
    // Each row gives since, category, name, description and slots in that order; because
    // initialisation is positional, a row that needs claims must also spell out the mix and input
    // gain, which is why such rows repeat 100.0f, 0.0f.
    static const std::vector<Row> rows = {
    // ---------------------------------------------------------------- Filters & Sweeps
    { 1, "Filters & Sweeps", "Warm Low-Pass", "Gentle low-pass at 2 kHz with a touch of resonance: rounds off the top.",
      { { LPF, 0.42f, 0.25f } }, 100.0f, 0.0f, { bandChange(6000, 12000, -60, -10) } },
    { 1, "Filters & Sweeps", "Resonant Sixteenth Ramp", "Resonant low-pass climbing a bar-long staircase in sixteenths.",
      { { LPF, 0.3f, 0.6f,
          { 16, { 0.12f, 0.17f, 0.22f, 0.27f, 0.32f, 0.37f, 0.42f, 0.47f, 0.52f, 0.57f, 0.62f, 0.67f, 0.72f, 0.77f, 0.82f, 0.87f } } } } },
    { 1, "Filters & Sweeps", "Telephone Line", "Band-limited to about 0.35-3 kHz and lightly driven, like a phone call.",
      { { HPF, 0.15f, 0.2f }, { LPF, 0.5f, 0.2f }, { SATURATE, 0.45f, 1.0f } }, 100.0f, 0.0f,
      { bandChange(50, 200, -100, -12), bandChange(6000, 12000, -100, -12) } },
    { 1, "Filters & Sweeps", "Acid Screamer", "Driven resonant filter hopping through an acid-style eighth-note line.",
      { { SCREAMO, 0.3f, 0.75f, { 8, { 0.15f, 0.45f, 0.2f, 0.6f, 0.15f, 0.35f, 0.7f, 0.25f } } } } },
    { 1, "Filters & Sweeps", "Talking Vowels", "Formant filter that speaks a new vowel every eighth note.",
      { { VOWEL, 0.0f, 0.95f, { 8, { vowel(1), vowel(5), vowel(2), vowel(4), vowel(1), vowel(5), vowel(3), vowel(5) } } } },
      50.0f, 0.0f, { rhythm(8, 1.0) } },
    { 1, "Filters & Sweeps", "Wah Quarter Steps", "Band-pass wah stepping up and down on every beat.",
      { { BPF, 0.3f, 0.6f, { 4, { 0.1f, 0.35f, 0.6f, 0.35f } } } }, 50.0f, 0.0f, { rhythm(4, 1.0) } },
    { 1, "Filters & Sweeps", "Airy Lift", "A deep cut around 80 Hz clears the rumble, and a broad lift around 10 kHz adds air.",
      { { NOTCH_EQ, 0.0f, 0.0f }, { PEAK_EQ, eqHz(10000), 0.006f } }, 100.0f, 0.0f,
      { bandChange(40, 80, -100, -6), bandChange(8000, 12000, 2, 20) } },

    // ---------------------------------------------------------------- Echoes
    { 1, "Echoes", "Dotted-Eighth Ping-Pong", "Classic dotted-eighth echoes bouncing left and right.",
      { { PING_PONG, echoDotted8th, 0.5f } }, 100.0f, 0.0f, { wide() } },
    { 1, "Echoes", "Sixteenth Slapback", "Short sixteenth-note slap that thickens without smearing.",
      { { PING_PONG, echo16th, 0.25f } }, 100.0f, 0.0f, { tailLength(0, 1.5) } },
    { 1, "Echoes", "Dark Tape Echo", "Quarter-note echoes through a dull low-pass and warm saturation.",
      { { PING_PONG, echoQuarter, 0.65f }, { LPF, 0.38f, 0.1f }, { SATURATE, 0.3f, 0.5f } }, 65.0f },
    { 1, "Echoes", "Rising Robot Echoes", "Eighth-note echoes that climb in pitch with every repeat.",
      { { BOT_DELAY, echo8th, 0.35f } }, 70.0f },
    { 1, "Echoes", "Octave Echo Trail", "Quarter-note echoes, each an octave above the last, fading upwards.",
      { { BOT_DELAY, echoQuarter, 0.5f }, { LPF, 0.7f, 0.0f } }, 60.0f },
    { 1, "Echoes", "Half-Note Canyon", "Long half-note echoes melting into a big plate; the tail rings for several seconds.",
      { { PING_PONG, echoHalf, 0.45f }, { VERB, 0.6f, 0.3f } }, 70.0f, 0.0f, { tailLength(3, 10) } },
    { 2, "Echoes", "Wobbly Tape Echo", "Quarter-note tape echo with slow wow and fast flutter, dulled and saturated.",
      { { CHORE, 0.2f, 0.0f }, { CHORE, 0.62f, 0.0f }, { PING_PONG, echoQuarter, 0.6f }, { LPF, filterHz(3500), 0.1f },
        { SATURATE, 0.35f, 0.5f } }, 75.0f },
    { 2, "Echoes", "Dub Delay", "Dotted-eighth dub echoes, darkened and driven, over a short plate.",
      { { PING_PONG, echoDotted8th, 0.75f }, { LPF, filterHz(2500), 0.3f },
        { SATURATE, 0.4f, 0.6f }, { VERB, 0.45f, 0.25f } }, 45.0f, 0.0f, { tailLength(2, 12) } },

    // ---------------------------------------------------------------- Modulation
    { 1, "Modulation", "Slow Chorus", "Slow chorus for pads and chords.",
      { { CHORE, 0.35f, 0.15f } } },
    { 1, "Modulation", "Seasick Vibrato", "Fast, deep pitch wobble of a worn cassette.",
      { { CHORE, 0.82f, 0.0f } } },
    { 1, "Modulation", "Stepped Phaser", "Phaser notches jumping to a new place every eighth note.",
      { { PHASED, 0.5f, 0.7f, { 8, { 0.1f, 0.5f, 0.25f, 0.8f, 0.15f, 0.6f, 0.35f, 0.95f } } } }, 100.0f, 0.0f, { rhythm(8, 1.0) } },
    { 1, "Modulation", "Gliding Phaser", "Feedback phaser swept up and down over a bar.",
      { { PHASED, 0.5f, 0.85f,
          { 16, { 0.0f, 0.12f, 0.25f, 0.38f, 0.5f, 0.62f, 0.75f, 0.88f, 1.0f, 0.88f, 0.75f, 0.62f, 0.5f, 0.38f, 0.25f, 0.12f } } } } },
    { 1, "Modulation", "Eighth-Note Auto-Pan", "Moves the sound from side to side on every eighth note.",
      { { PAN_AMP, 0.5f, 0.8f, { 8, { 0.05f, 0.95f } } } }, 100.0f, 0.0f, { wide() } },
    { 1, "Modulation", "Metallic Flanger", "Short metallic comb swept slowly through its range, flanger style.",
      { { METALIZER, 0.3f, 0.5f,
          { 4, { 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f } } } } },
    { 1, "Modulation", "Ring Shimmer", "A little ring modulation for a glassy, bell-like edge.",
      { { RING, ringNote(81), 0.25f }, { CHORE, 0.3f, 0.1f } } },
    { 2, "Modulation", "Stereo Widener", "Opens a mono source into stereo with a 16 ms ping-pong and a slow chorus.",
      { { PING_PONG, echo32nd, 0.55f }, { CHORE, 0.25f, 0.0f } }, 100.0f, 0.0f, { wide() } },

    // ---------------------------------------------------------------- Lo-Fi & Dirt
    { 1, "Lo-Fi & Dirt", "Warm Tape Saturation", "Soft tape-like saturation with the highs rolled off.",
      { { SATURATE, 0.3f, 0.65f }, { LPF, 0.75f, 0.0f } } },
    { 1, "Lo-Fi & Dirt", "8-Bit Crunch", "Coarse bit depth and a lowered sample rate, like an old console; quiet parts are gated.",
      { crusherGate, { LOFI, 0.45f, 0.1f } }, 40.0f },
    { 1, "Lo-Fi & Dirt", "Dusty Sampler", "Gritty early-sampler sound: reduced rate, dull top, gentle drive.",
      { crusherGate, { LOFI, 0.88f, 0.7f }, { LPF, 0.55f, 0.1f }, { SATURATE, 0.2f, 0.4f } }, 50.0f },
    { 1, "Lo-Fi & Dirt", "Fuzz Box", "Hard fuzz with the fizz filtered away.",
      { { SATURATE, 0.85f, 1.0f }, { LPF, 0.5f, 0.15f } }, 80.0f },
    { 1, "Lo-Fi & Dirt", "Wavefolder Grit", "West-coast wavefolding that adds rich upper harmonics.",
      { { FOLD, 0.5f, 0.5f } }, 85.0f },
    { 1, "Lo-Fi & Dirt", "Broken Radio", "Thin, crackling AM radio: narrow band, crushed, ring-bent.",
      { { HPF, 0.3f, 0.3f }, crusherGate, { LOFI, 0.7f, 0.55f }, { RING_TRASHER, ringNote(60), 0.15f }, { LPF, 0.45f, 0.3f },
        { SATURATE, 0.3f, 0.8f } }, 70.0f },
    { 1, "Lo-Fi & Dirt", "Crushed Sixteenths", "Sample rate changing on every sixteenth, from clean to crushed.",
      { crusherGate, { LOFI, 0.8f, 0.3f, { 16, { 1.0f, 0.6f, 0.9f, 0.3f, 1.0f, 0.75f, 0.45f, 0.15f } } } }, 62.0f },
    { 2, "Lo-Fi & Dirt", "Cassette Deck", "A worn cassette: wow, tape saturation, a soft top and a mid-range bump.",
      { { SATURATE, 0.35f, 0.55f }, { CHORE, 0.18f, 0.0f }, { LPF, filterHz(5000), 0.05f }, { PEAK_EQ, eqHz(900), 0.04f } } },
    { 2, "Lo-Fi & Dirt", "Bass-Safe Drive", "Drive on the highs only, blended under the clean signal: the lows pass undistorted.",
      { { HPF, filterHz(400), 0.1f }, { SATURATE, 0.3f, 0.7f }, { LPF, filterHz(7000), 0.1f } }, 35.0f },

    // ---------------------------------------------------------------- Rhythmic
    { 1, "Rhythmic", "Trance Gate", "Chops the sound into a sixteenth-note gate pattern.",
      { { PAN_AMP, 0.5f, 0.8f, { 0, {} }, { 16, { 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1 } } } }, 100.0f, 0.0f,
      { rhythm(16, 6.0) } },
    { 1, "Rhythmic", "Eighth Stutter", "Repeats eighth-note chunks, blended in on the off-beats.",
      { { DRILLA, chunk8th, 0.9f, { 0, {} }, { 8, { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f } } } } },
    { 1, "Rhythmic", "Retrigger Build", "Retrigger that halves its chunk every beat, from quarters to thirty-seconds.",
      { { DRILLA, chunkQuarter, 0.85f, { 4, { chunkQuarter, chunk8th, chunk16th, chunk32nd } } } } },
    { 1, "Rhythmic", "Transient Chopper", "Keeps only the hits, with the gate length changing every eighth.",
      { { TRANSIENT, 0.6f, 1.0f, { 8, { 0.6f, 1.0f, 0.7f, 1.0f } } } }, 60.0f, 0.0f, { rhythm(8, 1.0) } },
    { 1, "Rhythmic", "Filter Groove", "Low-pass cutoff swinging open and shut on eighth notes, with a soft glide between.",
      { { LPF, 0.3f, 0.5f, { 8, { 0.75f, 0.12f, 0.6f, 0.12f, 0.75f, 0.2f, 0.12f, 0.5f } } } }, 100.0f, 0.0f, { rhythm(8, 2.0) } },
    { 1, "Rhythmic", "Ring Mod Arpeggio", "Ring modulator playing an A-minor arpeggio in sixteenths.",
      { { RING, ringNote(57), 0.6f,
          { 16, { ringNote(57), ringNote(60), ringNote(64), ringNote(69), ringNote(64), ringNote(60), ringNote(72), ringNote(64) } } } },
      55.0f },
    { 1, "Rhythmic", "Echo Throws", "Echoes thrown in only on the last beat of each bar.",
      { { PING_PONG, echo8th, 0.0f, { 0, {} }, { 4, { 0.0f, 0.0f, 0.0f, 1.0f } } } }, 100.0f, 0.0f, { rhythm(4, 1.0) } },
    { 2, "Rhythmic", "Quarter Pump", "Ducks on every beat and swells back, like a kick-keyed compressor.",
      { { PAN_AMP, 0.5f, 0.8f, { 0, {} }, { 16, { 0.15f, 0.45f, 0.7f, 0.85f, 0.15f, 0.45f, 0.7f, 0.85f,
                                                     0.15f, 0.45f, 0.7f, 0.85f, 0.15f, 0.45f, 0.7f, 0.85f } } } },
      100.0f, 0.0f, { rhythm(16, 3.0) } },

    // ---------------------------------------------------------------- Spaces
    { 1, "Spaces", "Small Plate", "Short, bright plate that adds space without distance.",
      { { VERB, 0.3f, 0.25f } }, 100.0f, 0.0f, { reverbTime(0.2, 1.2) } },
    { 1, "Spaces", "Large Plate", "Long, lush plate for vocals and leads.",
      { { VERB, 0.9f, 0.4f } }, 100.0f, 0.0f, { reverbTime(2.0, 6.0) } },
    { 1, "Spaces", "Endless Hall", "The longest plate: a decay of several seconds that turns anything into a pad.",
      { { VERB, 1.0f, 0.55f } }, 100.0f, 0.0f, { reverbTime(3.5, std::numeric_limits<double>::infinity()) } },
    { 1, "Spaces", "Dark Chamber", "Muffled, distant room behind a low-pass.",
      { { LPF, 0.4f, 0.1f }, { VERB, 0.6f, 0.45f } }, 85.0f },
    { 1, "Spaces", "Shimmer Space", "Octave-up shimmer feeding a long, chorused plate.",
      { { PITCHA, pitchaInterval(12), 0.5f }, { VERB, 0.85f, 0.5f }, { CHORE, 0.3f, 0.2f } }, 80.0f },
    { 1, "Spaces", "Ambient Echo Wash", "Chorused quarter-note echoes drowned in reverb.",
      { { PING_PONG, echoQuarter, 0.6f }, { CHORE, 0.2f, 0.1f }, { VERB, 0.8f, 0.45f } }, 70.0f },
    { 1, "Spaces", "Gated Plate", "Big plate cut short after every hit, eighties drum style.",
      { { VERB, 0.75f, 0.7f }, { TRANSIENT, 1.0f, 0.9f } }, 50.0f, 6.0f },

    // ---------------------------------------------------------------- Pitch & Harmonics
    { 1, "Pitch & Harmonics", "Octave Down", "Adds a sub octave under the sound.",
      { { PITCHA, pitchaInterval(-12), 0.5f } } },
    { 1, "Pitch & Harmonics", "Fifth Harmonizer", "Adds a fifth above for instant power chords.",
      { { PITCHA, pitchaInterval(7), 0.45f } } },
    { 1, "Pitch & Harmonics", "Detuned Doubler", "Slightly detuned copy with chorus: a thick, double-tracked sound.",
      { { PITCHA, 0.508f, 0.5f }, { CHORE, 0.25f, 0.0f } } },
    { 1, "Pitch & Harmonics", "Harmonic Resonator", "Rebuilds the sound from the harmonics of A, like a resonant string.",
      { { SPECTRE, spectreNote(45), 0.05f } }, 50.0f },
    { 1, "Pitch & Harmonics", "Octave Jumper", "Pitch jumping between octave down, unison and octave up in eighths.",
      { { PITCHA, 0.5f, 0.6f, { 8, { pitchaInterval(-12), pitchaInterval(0), pitchaInterval(12), pitchaInterval(0) } } } } },
    { 1, "Pitch & Harmonics", "Drone Chords", "Resonator following a bass line A, F, C, G, one note per bar, in a long plate.",
      { { SPECTRE, spectreNote(45), 0.03f, { 1, { spectreNote(45), spectreNote(41), spectreNote(48), spectreNote(43) } } },
        { VERB, 0.75f, 0.35f } },
      50.0f },
    { 1, "Pitch & Harmonics", "Bell Tones", "Ring modulation on a high E, then a fifth above, softened in a long plate: metallic bells.",
      { { RING, ringNote(88), 0.5f }, { PITCHA, pitchaInterval(7), 0.3f }, { VERB, 0.75f, 0.4f } }, 80.0f },

    // ---------------------------------------------------------------- Chains
    { 2, "Chains", "Vocal Chain", "Cleans the lows, adds presence and a little warmth, then an eighth-note echo and a short plate.",
      { { NOTCH_EQ, 0.0f, 0.2f }, { PEAK_EQ, eqHz(3500), 0.005f }, { SATURATE, 0.15f, 0.3f },
        { PING_PONG, echo8th, 0.22f }, { VERB, 0.45f, 0.2f } }, 75.0f, 0.0f, { bandChange(40, 70, -100, -2) } },
    { 2, "Chains", "Drum Bus", "Glue for a drum group: saturation, a low thump, less boxiness and a crisp top.",
      { { SATURATE, 0.3f, 0.5f }, { PEAK_EQ, eqHz(90), 0.05f }, { NOTCH_EQ, eqHz(450), 0.55f }, { PEAK_EQ, eqHz(9000), 0.05f } } },
    { 2, "Chains", "Four-Bar Build", "A four-bar riser in quarter notes: the high-pass climbs while echoes and drive grow.",
      { { HPF, 0.0f, 0.2f, { 4, { 0.0f, 0.03f, 0.06f, 0.09f, 0.12f, 0.15f, 0.18f, 0.21f, 0.24f, 0.27f, 0.3f, 0.33f, 0.36f, 0.39f, 0.42f, 0.45f } } },
        { PING_PONG, echo8th, 0.2f, { 0, {} }, { 4, { 0.1f, 0.12f, 0.15f, 0.18f, 0.21f, 0.24f, 0.27f, 0.3f, 0.33f, 0.36f, 0.39f, 0.42f, 0.45f, 0.48f, 0.51f, 0.55f } } },
        { SATURATE, 0.4f, 0.2f, { 0, {} }, { 4, { 0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f } } },
        { VERB, 0.6f, 0.15f } } },
    { 2, "Chains", "Shoegaze Wall", "Folded fuzz smeared by chorus, quarter-note echoes and a long plate, darkened at the end.",
      { { FOLD, 0.25f, 0.5f }, { CHORE, 0.3f, 0.3f }, { PING_PONG, echoQuarter, 0.5f }, { VERB, 0.9f, 0.5f },
        { LPF, filterHz(4500), 0.1f } }, 80.0f },
    { 2, "Chains", "Beat Tape", "Lo-fi hip-hop tape: gated crusher, warm drive, dull top and slow wow.",
      { crusherGate, { LOFI, 0.85f, 0.8f }, { SATURATE, 0.3f, 0.6f }, { LPF, filterHz(3800), 0.05f }, { CHORE, 0.15f, 0.0f } },
      65.0f },
    { 2, "Chains", "Space Station", "An octave-up ghost, chorus and a phaser, dotted-eighth echoes and a plate.",
      { { PITCHA, pitchaInterval(12), 0.25f }, { CHORE, 0.4f, 0.2f }, { PHASED, 0.35f, 0.5f }, { PING_PONG, echoDotted8th, 0.45f },
        { VERB, 0.8f, 0.4f } }, 60.0f, 6.0f },
    { 2, "Chains", "Industrial Loop", "Metal comb, folder and crusher stepping in sixteenths, then gated into a stutter.",
      { { METALIZER, 0.25f, 0.6f, { 16, { 0.2f, 0.3f, 0.2f, 0.45f } } }, { FOLD, 0.2f, 0.4f }, crusherGate,
        { LOFI, 0.7f, 0.8f }, { DRILLA, chunk16th, 0.5f, { 0, {} }, { 8, { 0, 0, 0, 1, 0, 0, 1, 1 } } } }, 70.0f },

    // ---------------------------------------------------------------- Extreme
    { 1, "Extreme", "Total Destruction", "Screaming filter, wavefolder and bit crusher: nothing survives.",
      { { SCREAMO, 0.5f, 0.9f }, { FOLD, 0.55f, 1.0f }, { LOFI, 0.6f, 0.3f } }, 85.0f },
    { 1, "Extreme", "Glitch Machine", "Stutter, crusher and pitch all sequenced: controlled chaos.",
      { { DRILLA, chunk16th, 0.8f, { 16, { chunk16th, chunk32nd, chunk16th, chunk8th, chunk32nd, chunk16th, 0.33f, chunk8th } } },
        { LOFI, 0.8f, 0.5f, { 16, { 1.0f, 0.4f, 1.0f, 0.9f, 0.2f, 1.0f, 0.7f, 0.3f } } },
        { PITCHA, 0.5f, 0.5f, { 8, { pitchaInterval(0), pitchaInterval(12), pitchaInterval(-5), pitchaInterval(0) } } } },
      65.0f },
    { 1, "Extreme", "Robot Voice", "Ring-trashed formants: a talking machine.",
      { { RING_TRASHER, ringNote(48), 0.6f }, { VOWEL, vowel(4), 0.7f, { 8, { vowel(4), vowel(1), vowel(3), vowel(5) } } } }, 80.0f },
    { 1, "Extreme", "Metal Factory", "Feedback comb clanging through a sequence of pitches, then folded.",
      { { METALIZER, 0.3f, 1.0f, { 16, { 0.2f, 0.35f, 0.2f, 0.5f, 0.25f, 0.4f, 0.6f, 0.3f } } }, { FOLD, 0.2f, 0.4f } }, 80.0f },
    { 1, "Extreme", "Pitch Spiral", "Rising robot echoes through a resonant phaser: each repeat climbs and is gone within two seconds.",
      { { BOT_DELAY, echoDotted16th, 0.85f }, { PHASED, 0.6f, 0.9f } }, 70.0f, 0.0f, { tailLength(0, 2.5) } },
    { 1, "Extreme", "Chaos Chain", "Peaking boost, ring modulator and shifter, each on its own sequence.",
      { { PEAK_EQ, 0.4f, 0.25f, { 16, { 0.2f, 0.5f, 0.3f, 0.7f, 0.25f, 0.6f } } },
        { RING, ringNote(57), 0.5f, { 8, { ringNote(57), ringNote(69), ringNote(52), ringNote(64), ringNote(60) } } },
        { PITCHA, 0.5f, 0.4f, { 4, { pitchaInterval(0), pitchaInterval(-7), pitchaInterval(5) } } } },
      70.0f },
    };
    // Returns the same vector on every call; it is never rebuilt or changed after construction.
    return rows;
}

} // namespace Quorvane::bank
