// One harness every effect type passes: no allocation while rendering, bounded output under
// stress, the input untouched at Y = 0 where Y blends it, reset equals fresh, empty blocks
// change nothing, deselected effects keep their state, silence in gives silence out after a
// prepare or a preset load.

#include "dsp/EffectTypes.h"
#include "helpers/AllocationGuard.h"
#include "helpers/TestSupport.h"
#include "processor/EffectBlock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace testing_support;

namespace
{

struct EffectCase
{
    int type;
    const char* name;
    float bound; // largest output magnitude for inputs within [-1, 1]
    bool dryAtYZero = false; // Y is a dry/wet blend: at 0 the input passes bit for bit
};

// A failing case names its effect rather than dumping the row's bytes.
void PrintTo(const EffectCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inputs are at most full scale; each bound follows from the effect's gain structure.
const EffectCase effectCases[] = {
    { Quorvane::thru, "THRU", 1.0f, true },            // passes the input
    { Quorvane::panAmp, "PAN_AMP", 1.5f },       // level curve tops at 1.5, balance only attenuates
    // Left line holds the mono sum plus a fold (|.| <= 2), right line a fold (<= 1); linear reads
    // do not overshoot, wet <= 0.6: left (1 - w) + 2 w <= 1.6.
    { Quorvane::pingPong, "PING_PONG", 1.6f },
    // Line holds input + damped tanh (<= 2), the cubic read overshoots by at most 1.5: 0.5 (1 + 3).
    { Quorvane::metalizer, "METALIZER", 2.0f },
    { Quorvane::ringTrasher, "RING_TRASHER", 1.0f, true }, // (1 - mix) x + mix sin(20 x) t, |t| <= 1
    // Feedback state <= 0.98, line <= 1.98, cubic read <= 1.5 x that: 0.5 (1 + 2.97).
    { Quorvane::chore, "CHORE", 2.0f },
    // A blend of the input and a linear read of past input.
    { Quorvane::drilla, "DRILLA", 1.0f, true },
    { Quorvane::peakEQ, "PEAK_EQ", 1.0f },       // ends in a tanh
    { Quorvane::notchEQ, "NOTCH_EQ", 1.0f },     // ends in a tanh
    // The low- and high-pass taps are not saturated themselves: the tanh holds the band state
    // within 1, but below about 32 kHz the top cutoff sits next to Nyquist, where the loop rings
    // on its own. The worst seen over squares, noise and impulses at 22.05 to 192 kHz is 4.3,
    // under 2 from 32 kHz up; 8 leaves twice that.
    { Quorvane::lowpass, "LPF", 8.0f },
    { Quorvane::highpass, "HPF", 8.0f },
    { Quorvane::bandpass, "BPF", 1.0f },         // the saturated band state itself
    { Quorvane::screamo, "SCREAMO", 1.0f },      // ends in a tanh
    // Echo line holds input + tanh (<= 2), the cubic read overshoots by at most 1.5: 0.5 (1 + 3).
    { Quorvane::botDelay, "BOT_DELAY", 2.0f },
    { Quorvane::lofi, "LOFI", 1.25f },           // the quantiser adds at most a quarter step (1/4 at Y = 0)
    { Quorvane::verb, "VERB", 256.0f, true },          // sum of |wet impulse response| is about 198 at the longest decay
    // Two linear reads of the input weighted by sin + |cos| <= sqrt 2, blended with the input.
    { Quorvane::pitcha, "PITCHA", 1.4143f, true },
    { Quorvane::ring, "RING", 1.0f, true },            // x (1 + (h - 1) mix) with |h| <= 1, mix in [0, 1]
    // Chain input <= 1 + 0.97; the six sections' impulse response sums to at most 6.07 in
    // magnitude (a = 0.98): 0.5 (1 + 1.97 x 6.07).
    { Quorvane::phased, "PHASED", 6.5f },
    { Quorvane::saturate, "SATURATE", 1.0f },    // blends input and tanh by a mix within [0, 1]
    { Quorvane::fold, "FOLD", 1.0f },            // blends input and sine by a mix within [0, 1]
    { Quorvane::transient, "TRANSIENT", 1.0f },  // the gate gain is a ramp within [0, 1]
    { Quorvane::vowel, "VOWEL", 1.0f },          // ends in a tanh
    { Quorvane::spectre, "SPECTRE", 1.0f },      // ends in a tanh
};

/** An effect block with its own parameter values, so that tests drive it like the processor does. */
struct BlockFixture
{
    std::atomic<float> x { 0.3f }, y { 0.6f }, bypass { 0.0f };
    std::atomic<float> xActive { 0.0f }, xDivisions { 16.0f }, xSteps { 16.0f }, xDirection { 0.0f };
    std::atomic<float> yActive { 0.0f }, yDivisions { 16.0f }, ySteps { 16.0f }, yDirection { 0.0f };
    Quorvane::EffectBlock block { &x, &y, &bypass, { &xActive, &xDivisions, &xSteps, &xDirection },
                                  { &yActive, &yDivisions, &ySteps, &yDirection } };
    FakePlayHead playHead;
    juce::int64 time = 0;

    void render(juce::AudioBuffer<float>& buffer, int type, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int len = juce::jmin(blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start, len);
            playHead.timeInSamples = time;
            block.render(piece, (float) type, &playHead);
            time += len;
        }
    }
};

class EffectHarness : public ::testing::TestWithParam<EffectCase>
{
};

TEST_P(EffectHarness, ProcessBlockDoesNotAllocate)
{
    const auto& c = GetParam();
    FakePlayHead playHead;
    auto processor = makePreparedProcessor(48000.0, 512, &playHead);
    for (int n = 0; n < 6; ++n)
    {
        setParameter(*processor, "fx_type_ctl_" + juce::String(n), (float) c.type);
        setParameter(*processor, "y_seq_active_" + juce::String(n), 1.0f);
        setParameter(*processor, "y_seq_divisions_" + juce::String(n), 16.0f);
        for (int k = 0; k < 16; ++k)
            processor->ySequenceData[(size_t) n][(size_t) k] = (float) k / 15.0f;
    }

    auto buffer = makeNoise(48000);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int start = 0; start + 512 <= buffer.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start, 512);
        playHead.timeInSamples = start;
        processor->parameters.getParameter("x_ctl_0")->setValueNotifyingHost((float) start / 48000.0f);
        AllocationGuard guard;
        processor->processBlock(piece, midi);
        allocations += guard.count();
    }
    EXPECT_EQ(allocations, 0u) << c.name;
}

TEST_P(EffectHarness, StressStaysFiniteAndBounded)
{
    const auto& c = GetParam();
    // From the lowest and highest rates a host can ask for, where every coefficient is at the
    // end of its range, through the common ones.
    const double rates[] = { 1.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 };
    const int blockSizes[] = { 1, 7, 64, 512, 4096, 700 };

    for (double rate : rates)
    {
        const int length = std::max(4096, (int) (rate * 0.75));
        const juce::AudioBuffer<float> inputs[] = { makeSilence(length), makeNoise(length, 1.0f, 7),
                                                    makeSquare(200, length) };
        for (const auto& input : inputs)
        {
            BlockFixture f;
            f.block.prepare(rate, 512);
            juce::Random random(42);
            auto buffer = input;

            int start = 0;
            int blockIndex = 0;
            while (start < length)
            {
                const int len = juce::jmin(blockSizes[blockIndex++ % 6], length - start);
                f.x = random.nextFloat();
                f.y = random.nextFloat();
                f.xActive = random.nextBool() ? 1.0f : 0.0f;
                f.yActive = random.nextBool() ? 1.0f : 0.0f;
                f.xDivisions = (float) random.nextInt({ 1, 17 });
                f.yDivisions = (float) random.nextInt({ 1, 17 });
                f.xDirection = (float) random.nextInt(3);
                f.yDirection = (float) random.nextInt(3);
                for (auto& sequencer : f.block.sequencers)
                    for (auto& step : sequencer.steps)
                        step = random.nextFloat();

                juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start, len);
                f.playHead.timeInSamples = start;
                f.block.render(piece, c.type, &f.playHead);
                start += len;
            }

            ASSERT_TRUE(allFinite(buffer)) << c.name << " at " << rate;
            EXPECT_LE(peak(buffer), c.bound) << c.name << " at " << rate;
        }
    }
}

TEST(EffectHarnessColumns, DryBlendsPassTheInputBitForBitWhileYIsZero)
{
    for (const auto& c : effectCases)
    {
        if (! c.dryAtYZero)
            continue;
        for (float x : { 0.0f, 0.3f, 0.5f, 0.7f, 1.0f })
        {
            auto effect = Quorvane::createEffectProcessor(c.type);
            effect->reset(48000.0, 512);
            const auto input = makeNoise(48000, 0.9f, 4);
            auto buffer = input;
            processEffect(*effect, buffer, x, 0.0f);
            EXPECT_TRUE(identical(buffer, input)) << c.name << " at X " << x;
        }
    }
}

TEST_P(EffectHarness, ResetRendersLikeFresh)
{
    const auto& c = GetParam();
    const auto probe = makeSquare(300, 24000, 0.8f);

    BlockFixture used;
    used.block.prepare(48000.0, 512);
    auto warmUp = makeNoise(48000, 1.0f, 3);
    used.x = 0.8f;
    used.y = 0.2f;
    used.render(warmUp, c.type, 512);
    used.block.prepare(48000.0, 512);
    used.x = 0.3f;
    used.y = 0.6f;
    used.time = 0;

    BlockFixture fresh;
    fresh.block.prepare(48000.0, 512);

    auto a = probe;
    auto b = probe;
    used.render(a, c.type, 512);
    fresh.render(b, c.type, 512);
    EXPECT_TRUE(identical(a, b)) << c.name;
}

TEST_P(EffectHarness, EmptyBlockChangesNothing)
{
    const auto& c = GetParam();
    const auto input = makeNoise(4096, 0.5f, 9);

    BlockFixture withEmpty, without;
    withEmpty.block.prepare(44100.0, 512);
    without.block.prepare(44100.0, 512);

    auto a = input;
    auto b = input;
    juce::AudioBuffer<float> first(a.getArrayOfWritePointers(), 2, 0, 2048);
    juce::AudioBuffer<float> second(a.getArrayOfWritePointers(), 2, 2048, 2048);
    withEmpty.render(first, c.type, 512);
    juce::AudioBuffer<float> empty(a.getArrayOfWritePointers(), 2, 2048, 0);
    withEmpty.block.render(empty, (float) c.type, &withEmpty.playHead);
    withEmpty.render(second, c.type, 512);
    without.render(b, c.type, 512);

    EXPECT_TRUE(identical(a, b)) << c.name;
}

TEST_P(EffectHarness, DeselectedEffectKeepsItsStateAndResetClearsIt)
{
    const auto& c = GetParam();
    const auto burst = makeNoise(9600, 0.7f, 5);
    const auto silence = makeSilence(48000);
    const int other = c.type == Quorvane::thru ? Quorvane::panAmp : Quorvane::thru;

    BlockFixture switched, straight, reset, fresh;
    for (auto* f : { &switched, &straight, &reset, &fresh })
        f->block.prepare(48000.0, 512);

    auto b1 = burst, b2 = burst, b3 = burst;
    switched.render(b1, c.type, 512);
    straight.render(b2, c.type, 512);
    reset.render(b3, c.type, 512);

    // Another effect runs in between; this one is simply not called.
    auto elsewhere = makeNoise(4800, 0.5f, 11);
    switched.render(elsewhere, other, 512);
    switched.time = straight.time;

    auto tail1 = silence, tail2 = silence;
    switched.render(tail1, c.type, 512);
    straight.render(tail2, c.type, 512);
    EXPECT_TRUE(identical(tail1, tail2)) << c.name;

    reset.block.prepare(48000.0, 512);
    reset.time = fresh.time = 0;
    auto tail3 = silence, tail4 = silence;
    reset.render(tail3, c.type, 512);
    fresh.render(tail4, c.type, 512);
    EXPECT_TRUE(identical(tail3, tail4)) << c.name;
}

//==============================================================================
// Silence in, silence out: hosts prepare at session load, on rate and block-size changes and
// sometimes on transport start, and a preset load prepares too. Whatever ran before, nothing
// may come out of silence afterwards: no start-up thump, no offset, no self-started ringing.

constexpr float silenceLimit = 1.0e-6f; // -120 dBFS
constexpr double silentSeconds = 0.3;   // start-up transients fade within about 0.2 s

/** X and Y values swept by the silence column, ends included. */
std::vector<float> silenceGrid()
{
    std::vector<float> grid;
    for (int k = 0; k <= 8; ++k)
        grid.push_back((float) k / 8.0f);
    return grid;
}

/** Peak of a block's output over silence right after a prepare that follows loud noise,
    with X and Y held, or (sequenced) stepped through the grid by both sequencers. */
float peakOverSilenceAfterPrepare(BlockFixture& f, int type, double rate, float x, float y, bool sequenced = false)
{
    auto noise = makeNoise((int) (rate * 0.05), 1.0f, 13);
    f.render(noise, type, 512);

    f.block.prepare(rate, 512);
    f.time = 0;
    f.x = x;
    f.y = y;
    f.xActive = f.yActive = sequenced ? 1.0f : 0.0f;
    const auto grid = silenceGrid();
    for (auto& sequencer : f.block.sequencers)
        for (size_t k = 0; k < sequencer.steps.size(); ++k)
            sequencer.steps[k] = grid[(k * 5) % grid.size()];

    auto silence = makeSilence((int) (rate * silentSeconds));
    f.render(silence, type, 512);
    return peak(silence);
}

TEST_P(EffectHarness, SilenceInGivesSilenceOutAfterPrepareAndPresetLoad)
{
    const auto& c = GetParam();
    const auto grid = silenceGrid();

    // The effect block, over a grid of static X/Y and with both sequencers stepping.
    for (double rate : { 44100.0, 96000.0 })
    {
        BlockFixture f;
        f.block.prepare(rate, 512);
        for (float x : grid)
            for (float y : grid)
                ASSERT_LT(peakOverSilenceAfterPrepare(f, c.type, rate, x, y), silenceLimit)
                    << c.name << " at X " << x << ", Y " << y << ", " << rate << " Hz";
        EXPECT_LT(peakOverSilenceAfterPrepare(f, c.type, rate, 0.0f, 0.0f, true), silenceLimit)
            << c.name << " sequenced, " << rate << " Hz";
    }

    // The whole processor after a preset load that follows loud noise: the type in all six
    // slots, each at another X/Y, so the chain's gains and DC blocker run too.
    CleanPresetsFolder presets;
    auto processor = makePreparedProcessor(48000.0, 512);
    for (int n = 0; n < 6; ++n)
    {
        setParameter(*processor, "fx_type_ctl_" + juce::String(n), (float) c.type);
        setParameter(*processor, "x_ctl_" + juce::String(n), grid[(size_t) (n * 3) % grid.size()]);
        setParameter(*processor, "y_ctl_" + juce::String(n), grid[(size_t) (8 - n)]);
    }
    const auto preset = presets.write("Silence.qvnp", *processor->saveState(false, false));

    auto noise = makeNoise(9600, 1.0f, 21);
    renderInBlocks(*processor, noise, 512);
    ASSERT_TRUE(processor->loadPresetFile(preset));
    auto silence = makeSilence((int) (48000 * silentSeconds));
    renderInBlocks(*processor, silence, 512);
    EXPECT_LT(peak(silence), silenceLimit) << c.name << " after a preset load";
}

INSTANTIATE_TEST_SUITE_P(AllEffects, EffectHarness, ::testing::ValuesIn(effectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& p) { return std::string(p.param.name); });

} // namespace
