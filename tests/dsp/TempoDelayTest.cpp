// PING-PONG and BOT DELAY: tempo-synced delay times, the echo pattern, BOT DELAY's shifter,
// frozen tails, and the tempo reaching them through the renderer.

#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

/** Index of the largest magnitude of a channel within [start, start + n). */
int peakIndex(const juce::AudioBuffer<float>& b, int channel, int start, int n)
{
    int best = start;
    for (int i = start; i < start + n; ++i)
        if (std::abs(b.getSample(channel, i)) > std::abs(b.getSample(channel, best)))
            best = i;
    return best;
}

TEST(PingPong, EchoLandsOnTheTempoDivision)
{
    // The delay settles for three seconds, then an impulse enters; its first echo comes back
    // on the left at the division length, scaled by the 10 % wet of Y = 0.
    struct Case { const char* what; double bpm; float x; double expectedDelay; };
    const Case cases[] = {
        { "120 BPM, X = 1: four beats", 120.0, 1.0f, 88200.0 },
        { "120 BPM, X = 0.6: half a beat", 120.0, 0.6f, 11025.0 },
        { "120 BPM, X = 0: 1/64 beat", 120.0, 0.0f, 344.53125 },
        { "20 BPM, X = 1: 529200 wanted, the line holds 400000", 20.0, 1.0f, 400000.0 },
    };
    for (const auto& c : cases)
    {
        Quorvane::PingPongProcessor effect;
        effect.reset(44100.0, 512);
        FakePlayHead head;
        head.bpm = c.bpm;

        const int settle = 3 * 44100;
        const int length = settle + (int) c.expectedDelay + 1000;
        auto buffer = makeImpulse(length, settle);
        processEffect(effect, buffer, c.x, 0.0f, 512, &head);

        const double wanted = 44.1 * Quorvane::tempoDivisionMs(std::round(10.0 * c.x + 1.0), 60000.0 / c.bpm);
        EXPECT_NEAR(effect.getState().delayTime, wanted, 1e-6 * wanted) << c.what;

        const int echo = peakIndex(buffer, 0, settle + 2, length - settle - 2);
        EXPECT_NEAR(echo - settle, c.expectedDelay, 0.5) << c.what;
        if (c.expectedDelay == std::floor(c.expectedDelay))
        {
            EXPECT_NEAR(buffer.getSample(0, echo), 0.1f, 1e-5f) << c.what;
        }
        EXPECT_LT(peak(juce::AudioBuffer<float>(buffer.getArrayOfWritePointers() + 1, 1, settle + 2, echo - settle)),
                  1e-6f)
            << c.what << ": nothing reaches the right side before the left echo returns";
    }
}

TEST(PingPong, EchoesAlternateLeftRightLeftAndFade)
{
    const int d = 11025; // half a beat at 120 BPM, 44.1 kHz
    for (float y : { 0.0f, 1.0f })
    {
        Quorvane::PingPongProcessor effect;
        effect.reset(44100.0, 512);
        const int settle = 2 * 44100;
        auto buffer = makeImpulse(settle + 3 * d + 200, settle);
        processEffect(effect, buffer, 0.6f, y, 512, nullptr);

        const int expectedSide[] = { 0, 1, 0 };
        float previous = 1.0f;
        for (int k = 1; k <= 3; ++k)
        {
            const int start = settle + k * d - 5;
            const int side = expectedSide[k - 1];
            const float loud = peak(juce::AudioBuffer<float>(buffer.getArrayOfWritePointers() + side, 1, start, 60));
            const float quiet = peak(juce::AudioBuffer<float>(buffer.getArrayOfWritePointers() + 1 - side, 1, start, 60));
            EXPECT_GT(loud, 100.0f * quiet) << "echo " << k << " at Y = " << y;
            EXPECT_LT(loud, previous) << "echo " << k << " at Y = " << y;
            previous = loud;
        }
    }
}

TEST(BotDelay, ShifterIntervalWindowAndFeedbackFollowY)
{
    // A 441 Hz burst; its first echo is plain, the repeat of that echo has passed the shifter
    // once. The crossfading heads spread the shifted tone over sidebands, so the test looks at
    // the repeat's zero crossings and level rather than at a single frequency.
    struct Case { float y; double windowSamples; double ratio; double feedback; double tolerance; };
    const Case cases[] = {
        { 0.0f, 0.2 * 44100.0, 1.0, 0.3, 0.01 }, // no shift, 200 ms window, feedback 0.3
        { 1.0f, 0.06 * 44100.0, 4.0, 0.8, 0.2 }, // +24 semitones, 60 ms window, feedback 0.8
    };
    const int d = 11025; // X = 0.6 at 120 BPM
    const double rate = 44100.0;
    for (const auto& c : cases)
    {
        Quorvane::BotDelayProcessor effect;
        effect.reset(rate, 512);
        const int settle = 2 * 44100;
        auto buffer = makeSilence(settle + 2 * d + 12000);
        const auto burst = makeSine(441.0, rate, 8820, 0.1f);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, settle, burst, ch, 0, burst.getNumSamples());
        processEffect(effect, buffer, 0.6f, c.y, 512, nullptr);

        EXPECT_NEAR(effect.getState().shifter.window, c.windowSamples, 1e-6) << "Y = " << c.y;

        const int first = settle + d + 3000, repeat = settle + 2 * d + 3000, n = 4410;
        EXPECT_NEAR(toneAmplitude(buffer, 0, first, n, 441.0, rate), 0.05, 0.002)
            << "the first echo is the plain input, half and half";
        EXPECT_NEAR(zeroCrossingRate(buffer, 0, repeat, n, rate) / zeroCrossingRate(buffer, 0, first, n, rate), c.ratio,
                    0.1 * c.ratio)
            << "Y = " << c.y;
        EXPECT_NEAR(rms(buffer, 0, repeat, n) / rms(buffer, 0, first, n), c.feedback, c.feedback * c.tolerance)
            << "Y = " << c.y;
    }
}

TEST(TempoDelays, SwitchingAwayFreezesTheTailAndResetClearsIt)
{
    // Not calling a processor is what a block does when another effect is selected.
    for (int which = 0; which < 2; ++which)
    {
        std::unique_ptr<Quorvane::EffectProcessor> kept, cleared;
        if (which == 0)
        {
            kept = std::make_unique<Quorvane::PingPongProcessor>();
            cleared = std::make_unique<Quorvane::PingPongProcessor>();
        }
        else
        {
            kept = std::make_unique<Quorvane::BotDelayProcessor>();
            cleared = std::make_unique<Quorvane::BotDelayProcessor>();
        }
        for (auto* effect : { kept.get(), cleared.get() })
        {
            effect->reset(44100.0, 512);
            auto burst = makeNoise(22050, 0.5f);
            processEffect(*effect, burst, 0.6f, 0.5f);
        }
        cleared->reset(44100.0, 512);

        auto tailKept = makeSilence(22050);
        auto tailCleared = makeSilence(22050);
        processEffect(*kept, tailKept, 0.6f, 0.5f);
        processEffect(*cleared, tailCleared, 0.6f, 0.5f);
        EXPECT_GT(peak(tailKept), 0.05f) << which;
        EXPECT_EQ(peak(tailCleared), 0.0f) << which;
    }
}

TEST(TempoDelays, RendererTempoSetsTheDelayTime)
{
    const TemporaryFolder temporary;
    const auto& folder = temporary.get();
    const auto input = folder.getChildFile("in.wav");
    const auto output = folder.getChildFile("out.wav");
    const int impulseAt = 66150; // 1.5 s: the delay time has settled
    ASSERT_TRUE(writeWav(input, makeImpulse(impulseAt + 30000, impulseAt, 1.0f, 1), 44100.0));

    struct Case { juce::StringArray tempo; int expectedDelay; };
    const Case cases[] = {
        { { "--bpm", "120" }, 11025 },
        { { "--bpm", "60" }, 22050 },
        { { "--bpm", "90" }, 14700 },
        { { "--no-playhead" }, 11025 },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { "--set", "fx_type_ctl_0=2", "--set", "x_ctl_0=0.6", "--set", "y_ctl_0=0" };
        args.addArray(c.tempo);
        args.addArray({ input.getFullPathName(), output.getFullPathName() });
        const auto r = runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto wav = readWav(output);
        ASSERT_TRUE(wav.valid);
        const int echo = peakIndex(wav.buffer, 0, impulseAt + 100, wav.buffer.getNumSamples() - impulseAt - 100);
        EXPECT_EQ(echo - impulseAt, c.expectedDelay) << c.tempo.joinIntoString(" ");
    }
}

} // namespace
