#include "helpers/AllocationGuard.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

double gainDb(float outRms, float inRms) { return 20.0 * std::log10((double) outRms / (double) inRms); }

TEST(RenderPath, PrepareSettlesRampsAndDcPole)
{
    auto p = makePreparedProcessor(48000.0, 256);
    EXPECT_FLOAT_EQ(p->dcFilter.R, 0.997375f);
    EXPECT_EQ(p->dryBuffer.getNumSamples(), 288);
    EXPECT_EQ(p->monoMixBuffer.getNumSamples(), 288);
    EXPECT_EQ(p->inputGain.ramp.getNumSamples(), 288);

    // A ramp covers 2880 samples at 48 kHz: Output Amp 0 -> -70 dB falls linearly in amplitude,
    // so a quarter of the way through the gain is about 0.75, halfway about 0.5.
    setParameter(*p, "Output_Amp", -70.0f);
    auto buffer = makeSine(1000.0, 48000.0, 2880 + 512, 0.5f);
    renderInBlocks(*p, buffer, 256);
    const float floor = std::pow(10.0f, -3.5f);
    EXPECT_NEAR(peak(buffer, 700, 48) / 0.5f, 0.75f, 0.02f);
    EXPECT_NEAR(peak(buffer, 1416, 48) / 0.5f, 0.5f, 0.02f);
    EXPECT_LT(peak(buffer, 2900, 400) / 0.5f, floor + 1e-5f);
}

TEST(RenderPath, DcBlockerResponse)
{
    struct Case { double frequency; double expectedDb; double tolerance; };
    const Case cases[] = { { 1000.0, 0.0, 0.02 }, { 20.0, -3.0, 0.3 } };
    for (const auto& c : cases)
    {
        auto p = makePreparedProcessor(44100.0, 512);
        const int n = 44100 * 4;
        const auto input = makeSine(c.frequency, 44100.0, n);
        auto output = input;
        renderInBlocks(*p, output, 512);
        const int tail = 44100 * 2; // settled half
        EXPECT_NEAR(gainDb(rms(output, 0, n - tail, tail), rms(input, 0, n - tail, tail)), c.expectedDb, c.tolerance)
            << c.frequency << " Hz";
    }

    auto p = makePreparedProcessor(44100.0, 512);
    auto constant = makeConstant(0.8f, 44100);
    renderInBlocks(*p, constant, 512);
    EXPECT_LT(std::abs(constant.getSample(0, 44099)), 1e-3f);
}

TEST(RenderPath, EqualPowerMix)
{
    struct Case { float dryWet; float inputDb; float expectedGain; float tolerance; };
    const Case cases[] = {
        { 100.0f, 0.0f, 1.0f, 0.002f },        // processed only (a 1 kHz sine through the DC blocker)
        { 50.0f, 0.0f, 1.4154f, 0.003f },      // both paths at 0.7077
        { 0.0f, 6.0f, 1.0f, 1e-4f },           // dry only: without the input gain
        { 0.0f, -70.0f, 1.0f, 1e-4f },
    };
    for (const auto& c : cases)
    {
        auto p = makePreparedProcessor(48000.0, 512);
        setParameter(*p, "Dry_Wet", c.dryWet);
        setParameter(*p, "Input_Amp", c.inputDb);
        const int n = 48000;
        const auto input = makeSine(1000.0, 48000.0, n);
        auto output = input;
        renderInBlocks(*p, output, 512);
        const int settled = 24000; // after the 60 ms glides from unity and full wet
        EXPECT_NEAR(rms(output, 0, settled, n - settled) / rms(input, 0, settled, n - settled), c.expectedGain,
                    c.tolerance)
            << c.dryWet << "% " << c.inputDb << " dB";
    }
}

TEST(RenderPath, DryOnlyLeaksTheProcessedSignalByPolynomialError)
{
    auto p = makePreparedProcessor(48000.0, 512);
    setParameter(*p, "Dry_Wet", 0.0f);
    setParameter(*p, "fx_type_ctl_0", 1.0f); // PAN AMP at Y = 0 silences the processed path anyway
    auto buffer = makeNoise(48000);
    const auto input = buffer;
    renderInBlocks(*p, buffer, 512);
    // After the mix glide the output is the input plus at most ~5e-6 of the processed signal.
    for (int i = 10000; i < 48000; i += 97)
        ASSERT_NEAR(buffer.getSample(0, i), input.getSample(0, i), 2e-5f);
}

TEST(RenderPath, GainsAtTheBottomOfTheirRangeStillPass)
{
    auto p = makePreparedProcessor(48000.0, 512);
    setParameter(*p, "Output_Amp", -70.0f);
    const int n = 48000;
    const auto input = makeSine(1000.0, 48000.0, n);
    auto output = input;
    renderInBlocks(*p, output, 512);
    // Fully wet still lets the dry input through at P(pi/2), the polynomial's error at the end.
    const float leak = (0.03705f * 2.4674011f - 0.4967f) * 2.4674011f + 1.0f;
    EXPECT_NEAR(rms(output, 0, 24000, 24000) / rms(input, 0, 24000, 24000), std::pow(10.0f, -3.5f) + leak, 5e-7f);
}

TEST(RenderPath, LongHostBlocksRenderLikePieces)
{
    FakePlayHead headA, headB;
    auto whole = makePreparedProcessor(44100.0, 256, &headA);
    auto pieces = makePreparedProcessor(44100.0, 256, &headB);
    for (auto* p : { whole.get(), pieces.get() })
    {
        setParameter(*p, "fx_type_ctl_0", 1.0f);
        setParameter(*p, "x_seq_active_0", 1.0f);
        setParameter(*p, "y_ctl_0", 1.0f);
        setParameter(*p, "Output_Amp", -6.0f);
        for (int k = 0; k < 16; ++k)
            p->xSequenceData[0][(size_t) k] = (float) (k % 4) / 3.0f;
    }
    auto a = makeNoise(8192);
    auto b = a;
    renderInBlocks(*whole, a, 8192, &headA); // 32 times the prepared size
    renderInBlocks(*pieces, b, 256, &headB);
    EXPECT_TRUE(identical(a, b));
}

TEST(RenderPath, PreparedAgainAtANewRateRendersLikeAFreshProcessor)
{
    // Nothing of the first rate may linger: delay lines, reverb tanks, filter and smoother
    // states, the DC blocker, the sequencers. The master controls stay at unity and fully wet:
    // a fresh processor glides to other values from there by design, a prepared one does not.
    const auto setUp = [](Quorvane::PluginProcessor& p) {
        // ping-pong, chorus, chunk looper, low-pass, pitch shifter, reverb
        const float types[] = { 2.0f, 5.0f, 6.0f, 9.0f, 16.0f, 15.0f };
        for (int n = 0; n < 6; ++n)
        {
            const juce::String slot(n);
            setParameter(p, "fx_type_ctl_" + slot, types[n]);
            setParameter(p, "x_ctl_" + slot, 0.2f + 0.1f * (float) n);
            setParameter(p, "y_ctl_" + slot, 0.7f);
        }
        setParameter(p, "x_seq_active_3", 1.0f);
        for (int k = 0; k < 16; ++k)
            p.xSequenceData[3][(size_t) k] = (float) (k % 4) / 3.0f;
    };

    FakePlayHead usedHead, freshHead;
    auto used = makePreparedProcessor(44100.0, 512, &usedHead);
    setUp(*used);
    auto before = makeNoise(44100, 1.0f, 7);
    renderInBlocks(*used, before, 512, &usedHead);
    used->setRateAndBufferSizeDetails(96000.0, 256);
    used->prepareToPlay(96000.0, 256);

    auto fresh = std::make_unique<Quorvane::PluginProcessor>();
    setUp(*fresh);
    fresh->setPlayHead(&freshHead);
    fresh->setRateAndBufferSizeDetails(96000.0, 256);
    fresh->prepareToPlay(96000.0, 256);

    auto a = makeNoise(96000);
    auto b = a;
    renderInBlocks(*used, a, 256, &usedHead);
    renderInBlocks(*fresh, b, 256, &freshHead);
    EXPECT_TRUE(identical(a, b));
}

TEST(RenderPath, PublishesPlayedStepsAndDisplaysOutput)
{
    FakePlayHead head;
    auto p = makePreparedProcessor(44100.0, 512, &head);
    setParameter(*p, "x_seq_active_2", 1.0f);
    auto buffer = makeSine(100.0, 44100.0, 512 * 30);
    renderInBlocks(*p, buffer, 512, &head);
    // Published at the start of a block: the step played at the end of the previous one.
    EXPECT_EQ(p->xCurrentSteps[2].load(), (512 * 29 - 1) / 5512);
    EXPECT_EQ(p->yCurrentSteps[2].load(), 0);
}

TEST(RenderPath, ProcessBlockDoesNotAllocate)
{
    FakePlayHead head;
    auto p = makePreparedProcessor(48000.0, 512, &head);
    setParameter(*p, "Dry_Wet", 40.0f);
    setParameter(*p, "Input_Amp", -3.0f);
    auto buffer = makeNoise(512 * 8);
    auto longBlock = makeNoise(4096);
    juce::MidiBuffer midi;
    AllocationGuard guard;
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start, 512);
        head.timeInSamples = start;
        p->processBlock(piece, midi);
    }
    // An over-long host block is split, not reallocated.
    p->processBlock(longBlock, midi);
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace

namespace
{
    /** A state document of a chain whose effects glide their controls: gain, filter, echo. */
    std::unique_ptr<juce::XmlElement> glidingState()
    {
        Quorvane::PluginProcessor source;
        setParameter(source, "fx_type_ctl_0", 1.0f); // PAN AMP
        setParameter(source, "x_ctl_0", 0.3f);
        setParameter(source, "y_ctl_0", 0.4f);
        setParameter(source, "fx_type_ctl_1", 9.0f); // LPF
        setParameter(source, "x_ctl_1", 0.35f);
        setParameter(source, "y_ctl_1", 0.3f);
        setParameter(source, "fx_type_ctl_2", 2.0f); // PING-PONG
        setParameter(source, "x_ctl_2", 0.6f);
        setParameter(source, "y_ctl_2", 0.4f);
        setParameter(source, "Output_Amp", -12.0f);
        setParameter(source, "Dry_Wet", 70.0f);
        return source.saveState(false, false);
    }
} // namespace

TEST(RenderPath, AStateRestoredBeforeTheAudioStartsIsHeardAtItsOwnValuesFromTheFirstSample)
{
    // Where the audio starts after the restore, the first sample is already the state's: the same
    // output as an instance that sat on silence long enough for every glide to end. A restore
    // into running audio glides as designed.
    const auto state = glidingState();
    const int n = 8192;
    const auto input = makeNoise(n, 0.5f, 3);

    auto settled = makePreparedProcessor(44100.0, 512);
    settled->restoreState(state.get(), false, false);
    juce::AudioBuffer<float> silence(2, 44100 * 3);
    silence.clear();
    renderInBlocks(*settled, silence, 512);
    auto expected = input;
    renderInBlocks(*settled, expected, 512);

    enum class When { beforePrepare, afterPrepare, whilePlaying };
    for (const auto when : { When::beforePrepare, When::afterPrepare, When::whilePlaying })
    {
        auto p = std::make_unique<Quorvane::PluginProcessor>();
        p->setRateAndBufferSizeDetails(44100.0, 512);
        if (when == When::beforePrepare)
            p->restoreState(state.get(), false, false);
        p->prepareToPlay(44100.0, 512);
        if (when == When::whilePlaying)
        {
            juce::AudioBuffer<float> before(2, 4096); // silence: only the glides can differ
            before.clear();
            renderInBlocks(*p, before, 512);
        }
        if (when != When::beforePrepare)
            p->restoreState(state.get(), false, false);

        auto output = input;
        renderInBlocks(*p, output, 512);
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                largest = juce::jmax(largest, std::abs(output.getSample(c, i) - expected.getSample(c, i)));
        if (when == When::whilePlaying)
            EXPECT_GT(largest, 0.05f) << "the change glides";
        else
            EXPECT_LT(largest, 1e-4f) << (when == When::beforePrepare ? "restored before prepare" : "restored after prepare");
    }
}
