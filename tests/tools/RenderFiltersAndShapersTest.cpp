// The filter, equaliser and shaper effects chosen by index through the offline renderer, each
// recognisable in what it does to a sine (after the render path's DC blocker, which tilts
// square-ish outputs a little).

#include "dsp/EffectTypes.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Each input is 96000 samples at this rate, two seconds, and only the second of them is checked.
constexpr double rate = 48000.0;

// One channel of each, 48000 samples from sample 48000 on; the checks compare levels of out
// against in.
struct Rendered
{
    juce::AudioBuffer<float> in, out; // the second second of each, after every smoothing settled
};

using Check = bool (*)(const Rendered&);

// RMS of channel 0 only; the renders are compared on one channel.
float level(const juce::AudioBuffer<float>& b) { return rms(b, 0); }

// Counts sign changes between neighbouring samples of channel 0, with zero on the non-negative
// side: -0.1, 0.0, 0.2 counts one. A 200 Hz sine over one second gives about 400, so FOLD must
// exceed about 3200.
int zeroCrossings(const juce::AudioBuffer<float>& b)
{
    int n = 0;
    for (int i = 1; i < b.getNumSamples(); ++i)
        n += (b.getSample(0, i - 1) < 0.0f) != (b.getSample(0, i) < 0.0f) ? 1 : 0;
    return n;
}

TEST(RenderedEffects, EachEffectShapesASineAsItShould)
{
    // x and y are the block's two controls; hz and amplitude shape the input sine; check is a
    // captureless lambda, so it converts to the Check pointer. For SATURATE, a sine's RMS is 0.707
    // of its peak, so RMS above 0.8 of peak means flattened tops. For LOFI, a square of ±0.25 has
    // RMS 0.25 and peak 0.25.
    struct Case { int type; const char* name; float x, y; double hz; float amplitude; Check check; };
    const Case cases[] = {
        { Quorvane::lowpass, "LPF removes 8 kHz above a 2825 Hz cutoff", 0.5f, 0.0f, 8000.0, 0.5f,
          [](const Rendered& r) { return level(r.out) < 0.25f * level(r.in); } },
        { Quorvane::highpass, "HPF removes 200 Hz", 0.5f, 0.0f, 200.0, 0.5f,
          [](const Rendered& r) { return level(r.out) < 0.1f * level(r.in); } },
        { Quorvane::bandpass, "BPF rejects 200 Hz far below its band", 0.5f, 0.5f, 200.0, 0.5f,
          [](const Rendered& r) { return level(r.out) < 0.3f * level(r.in); } },
        { Quorvane::screamo, "SCREAMO drives a quiet sine loud, within full scale", 1.0f, 1.0f, 200.0, 0.1f,
          [](const Rendered& r) { return level(r.out) > 3.0f * level(r.in) && peak(r.out) <= 1.0f; } },
        { Quorvane::peakEQ, "PEAK EQ boosts its centre", 0.5f, 1.0f, 4560.0, 0.01f,
          [](const Rendered& r) { return level(r.out) > 12.0f * level(r.in); } },
        { Quorvane::notchEQ, "NOTCH EQ cuts its centre", 0.5f, 0.0f, 4560.0, 0.5f,
          [](const Rendered& r) { return level(r.out) < 0.1f * level(r.in); } },
        { Quorvane::saturate, "SATURATE squares a sine off", 1.0f, 1.0f, 200.0, 0.5f,
          [](const Rendered& r) { return level(r.out) > 0.8f * peak(r.out) && level(r.out) > 2.0f * level(r.in); } },
        { Quorvane::fold, "FOLD folds a sine over many times", 1.0f, 1.0f, 200.0, 0.5f,
          [](const Rendered& r) { return zeroCrossings(r.out) > 8 * zeroCrossings(r.in); } },
        { Quorvane::lofi, "LOFI crushes a sine to two levels of 0.25", 0.0f, 0.0f, 200.0, 0.5f,
          [](const Rendered& r) { return std::abs(level(r.out) - 0.25f) < 0.03f && peak(r.out) < 0.35f; } },
    };

    const TemporaryFolder temporary;
    const auto& folder = temporary.get();
    // Every case reuses in.wav and out.wav in the one folder, each overwriting the last.
    for (const auto& c : cases)
    {
        const auto input = makeSine(c.hz, rate, 96000, c.amplitude);
        const auto inFile = folder.getChildFile("in.wav"), outFile = folder.getChildFile("out.wav");
        ASSERT_TRUE(writeWav(inFile, input, rate));
        const auto r = runRenderTool({ "--set", "fx_type_ctl_0=" + juce::String(c.type), "--set",
                                       "x_ctl_0=" + juce::String(c.x), "--set", "y_ctl_0=" + juce::String(c.y),
                                       inFile.getFullPathName(), outFile.getFullPathName() });
        // ASSERT ends the whole test on a failed render, so later cases do not run.
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.output;
        const auto wav = readWav(outFile);
        ASSERT_TRUE(wav.valid) << c.name;

        Rendered rendered { juce::AudioBuffer<float>(1, 48000), juce::AudioBuffer<float>(1, 48000) };
        // Copies channel 0 from sample 48000 for 48000 samples; the output file must hold at least
        // 96000 samples.
        rendered.in.copyFrom(0, 0, input, 0, 48000, 48000);
        rendered.out.copyFrom(0, 0, wav.buffer, 0, 48000, 48000);
        EXPECT_TRUE(c.check(rendered)) << c.name << ": level " << level(rendered.out) << " from "
                                       << level(rendered.in) << ", peak " << peak(rendered.out);
    }
    // Skipped when an ASSERT returns early.
    folder.deleteRecursively();
}

} // namespace
