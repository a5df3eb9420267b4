// The renderer as a file tool: block-by-block rendering that matches a whole-buffer render, the
// audio formats in and out, 16-bit dither, batches, the progress line and hostile input files.

#include "helpers/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <pty.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// valid is only set once sf_open succeeded; info carries the format, rate and channel count
// libsndfile reported.
struct AudioFile
{
    juce::AudioBuffer<float> buffer;
    SF_INFO info {};
    bool valid = false;
};

/** Writes through libsndfile in any format it knows (format: SF_FORMAT_* major | subtype). */
bool writeAudio(const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int format)
{
    // For writing, libsndfile needs samplerate, channels and format filled in before sf_open.
    SF_INFO info {};
    info.samplerate = (int) rate;
    info.channels = buffer.getNumChannels();
    info.format = format;
    // Null when libsndfile cannot create the file in the requested major format and subtype.
    auto* handle = sf_open(file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        return false;
    // libsndfile's frame calls take interleaved samples: frame i, channel c sits at i * channels +
    // c, so in stereo frame 3's right sample is at index 7.
    std::vector<float> interleaved((size_t) buffer.getNumSamples() * (size_t) info.channels);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < info.channels; ++c)
            interleaved[(size_t) (i * info.channels + c)] = buffer.getSample(c, i);
    // sf_writef_float counts frames, not samples, so it is compared against the buffer's length.
    const bool written = sf_writef_float(handle, interleaved.data(), buffer.getNumSamples()) == buffer.getNumSamples();
    // The handle is closed even after a short write; success needs both.
    return sf_close(handle) == 0 && written;
}

AudioFile readAudio(const juce::File& file)
{
    AudioFile result;
    // In read mode sf_open fills info; the zeroed format is what libsndfile expects for anything
    // but raw files.
    auto* handle = sf_open(file.getFullPathName().toRawUTF8(), SFM_READ, &result.info);
    if (handle == nullptr)
        return result;
    const auto frames = (int) result.info.frames;
    std::vector<float> interleaved((size_t) frames * (size_t) result.info.channels);
    // The buffer is sized to the frames actually read, which may be fewer than info.frames; valid
    // is still set then.
    const auto got = (int) sf_readf_float(handle, interleaved.data(), frames);
    sf_close(handle);
    result.buffer.setSize(result.info.channels, got);
    for (int i = 0; i < got; ++i)
        for (int c = 0; c < result.info.channels; ++c)
            result.buffer.setSample(c, i, interleaved[(size_t) (i * result.info.channels + c)]);
    result.valid = true;
    return result;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Covers only the first two channels and a's length, so callers check that b is as long first.
float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return worst;
}

/** Parameter values and the Y steps of slot 2, as options and applied to a processor. */
struct Chain
{
    // Each id and value goes out as a --set option and into the processor through setParameter.
    std::vector<std::pair<const char*, float>> sets;
    // Step values for Y sequence index 1, sent as one --steps option with the values joined by
    // commas.
    std::vector<float> ySteps1;

    juce::StringArray arguments() const
    {
        juce::StringArray args;
        for (const auto& [id, value] : sets)
            args.addArray({ "--set", juce::String(id) + "=" + juce::String(value) });
        if (! ySteps1.empty())
        {
            juce::StringArray values;
            for (auto v : ySteps1)
                values.add(juce::String(v));
            args.addArray({ "--steps", "1:y=" + values.joinIntoString(",") });
        }
        return args;
    }

    // The in-process twin of arguments(): the same values reach the processor without the command
    // line; sequencesChanged is raised after the steps are written, and also when there are none.
    void applyTo(Quorvane::PluginProcessor& processor) const
    {
        for (const auto& [id, value] : sets)
            setParameter(processor, id, value);
        for (size_t k = 0; k < ySteps1.size(); ++k)
            processor.ySequenceData[1][k] = ySteps1[k];
        processor.sequencesChanged = true;
    }
};

/** Six slots busy, a tempo-synced delay and a running sequencer: anything that carries state
    from block to block or follows the play head. */
const Chain busyChain {
    { { "fx_type_ctl_0", 2 },  { "x_ctl_0", 0.7f },     { "y_ctl_0", 0.5f },      { "fx_type_ctl_1", 1 },
      { "x_ctl_1", 0.5f },     { "y_seq_active_1", 1 }, { "y_seq_steps_1", 3 },   { "fx_type_ctl_2", 9 },
      { "x_ctl_2", 0.4f },     { "fx_type_ctl_3", 5 },  { "fx_type_ctl_4", 15 },  { "x_ctl_4", 0.6f },
      { "fx_type_ctl_5", 19 }, { "y_ctl_5", 0.3f },     { "Dry_Wet", 80 } },
    { 1.0f, 0.0f, 0.5f },
};

/** What the renderer must produce: the input (mono on both channels) plus the tail in one
    buffer, rendered in place block by block by a processor set up and prepared as the renderer
    does, with a play head at the block's start. */
juce::AudioBuffer<float> renderWhole(const juce::AudioBuffer<float>& input, double rate, int block, int tail,
                                     const Chain& chain, double bpm = 120.0)
{
    // The buffer holds input plus tail and is cleared first, so the tail renders from silence.
    juce::AudioBuffer<float> audio(2, input.getNumSamples() + tail);
    audio.clear();
    // std::min picks channel 0 for both outputs when the input is mono, and channel c otherwise.
    for (int c = 0; c < 2; ++c)
        audio.copyFrom(c, 0, input, std::min(c, input.getNumChannels() - 1), 0, input.getNumSamples());

    Quorvane::PluginProcessor processor;
    // Parameters are applied before startFromCurrentValues and prepareToPlay, the order the doc
    // comment gives for the renderer.
    chain.applyTo(processor);
    processor.startFromCurrentValues(); // as the renderer starts from what its options set
    FakePlayHead playHead;
    playHead.bpm = bpm;
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    // Renders in place with the play head, so audio ends up as the expected output.
    renderInBlocks(processor, audio, block, &playHead);
    return audio;
}

class RendererFiles : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    // Declared after temporary, so the folder exists by the time it is read.
    const juce::File folder = temporary.get();

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    // Searches recursively for *.partial files; a finished or failed render must leave none
    // behind.
    juce::StringArray partials() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*.partial"))
            names.add(f.getFullPathName());
        return names;
    }
};

//==============================================================================
TEST_F(RendererFiles, BlockByBlockOutputEqualsTheWholeBufferRender)
{
    // tail is in seconds and becomes samples with llround: 0.25 s at 48 kHz is 12000, 0.05 s at
    // 44.1 kHz is 2205.
    struct Case { const char* what; double rate; int length, channels, block; double tail; bool busy; };
    // 3 * 512 + 17 leaves a last block of 17 samples; 24011 samples in blocks of 300 is 80 full
    // blocks and 11 left, so the tail starts inside block 81.
    const Case cases[] = {
        { "default block, last block short", 44100.0, 3 * 512 + 17, 2, 512, 0.0, false },
        { "odd block, tail starts inside a block", 48000.0, 24000 + 11, 2, 300, 0.25, true },
        { "mono input, small blocks", 44100.0, 9000, 1, 64, 0.1, true },
        { "input shorter than one block", 44100.0, 700, 2, 1000, 0.05, true },
        { "input ends on a block boundary", 44100.0, 8 * 256, 2, 256, 0.0, true },
    };
    for (const auto& c : cases)
    {
        const auto input = makeNoise(c.length, 0.5f, 7, c.channels);
        ASSERT_TRUE(writeWav(file("in.wav"), input, c.rate));
        // An empty Chain adds no options and sets nothing, so the renderer's defaults are
        // compared.
        const auto chain = c.busy ? busyChain : Chain {};
        auto args = chain.arguments();
        args.addArray({ "--block", juce::String(c.block), "--tail", juce::String(c.tail), "--bpm", "97",
                        file("in.wav").getFullPathName(), file("out.wav").getFullPathName() });
        const auto r = runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.output;
        // A clean render prints nothing at all.
        EXPECT_TRUE(r.output.isEmpty()) << c.what << ": " << r.output;

        // 97 bpm matches the --bpm option, so tempo-synced effects follow the same tempo in both.
        const auto expected = renderWhole(input, c.rate, c.block, (int) std::llround(c.tail * c.rate), chain, 97.0);
        const auto wav = readWav(file("out.wav"));
        ASSERT_TRUE(wav.valid) << c.what;
        EXPECT_EQ(wav.sampleRate, c.rate) << c.what;
        EXPECT_EQ(wav.bitsPerSample, 32u) << c.what;
        // identical demands every sample bit for bit, not within a tolerance.
        EXPECT_TRUE(identical(wav.buffer, expected)) << c.what;
    }
}

//==============================================================================
TEST_F(RendererFiles, FormatsRoundTrip)
{
    // Each input format written by libsndfile, decoded the same way for the reference; the
    // output format chosen by the extension or --format, its sample format by --bits.
    const double rate = 44100.0;
    // A quarter second of 440 Hz at 0.25, mono, so the renderer's output is also compared on a
    // channel copied from the mono input.
    const auto signal = makeSine(440.0, rate, 11025, 0.25f);
    struct Case
    {
        const char* input; int inputFormat; const char* output; juce::StringArray extra;
        int outputFormat; float tolerance; // in full scale
    };
    // One step at 16 and 24 bits in full scale; float outputs get zero tolerance, 24-bit ones half
    // a step of rounding, dithered 16-bit ones 1.5 steps.
    constexpr float lsb16 = 1.0f / 32768.0f, lsb24 = 1.0f / 8388608.0f;
    // The last case shows --format overriding the extension: out.snd comes back as 24-bit FLAC.
    const Case cases[] = {
        { "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.wav", {}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 0.0f },
        { "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", {}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 0.0f },
        { "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0f },
        { "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.5f * lsb24 },
        { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.5f * lsb16 },
        { "in.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, "out.aif", { "--bits", "24" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0.5f * lsb24 },
        { "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.snd", { "--format", "flac" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.5f * lsb24 },
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String(c.input) + " -> " + c.output + " " + c.extra.joinIntoString(" ");
        const auto in = file(c.input), out = file(c.output);
        ASSERT_TRUE(writeAudio(in, signal, rate, c.inputFormat)) << what;
        auto args = busyChain.arguments();
        args.addArray(c.extra);
        args.addArray({ "--tail", "0.1", in.getFullPathName(), out.getFullPathName() });
        const auto r = runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << what << ": " << r.output;

        // The reference renders the input as libsndfile decodes it, so lossy inputs such as Ogg
        // and MP3 are compared against their decoded samples, not the sine.
        const auto decoded = readAudio(in);
        // 4410 samples is the 0.1 s tail at 44.1 kHz; renderWhole's default tempo of 120 applies
        // since no --bpm is given.
        const auto expected = renderWhole(decoded.buffer, rate, 512, 4410, busyChain);
        const auto rendered = readAudio(out);
        ASSERT_TRUE(rendered.valid) << what;
        EXPECT_EQ(rendered.info.format, c.outputFormat) << what << std::hex << " got 0x" << rendered.info.format;
        EXPECT_EQ(rendered.info.samplerate, 44100) << what;
        EXPECT_EQ(rendered.info.channels, 2) << what;
        // ASSERT before largestDifference, which indexes both buffers by the first one's length.
        ASSERT_EQ(rendered.buffer.getNumSamples(), expected.getNumSamples()) << what;
        // The factor leaves room for float error when a sample lands exactly half a step off.
        EXPECT_LE(largestDifference(rendered.buffer, expected), c.tolerance * 1.0001f) << what;
        // in.wav is named in two cases, so files are removed before the next case writes.
        in.deleteFile();
        out.deleteFile();
    }
    EXPECT_TRUE(partials().isEmpty());
}

TEST_F(RendererFiles, SixteenBitsAreDitheredWithinTheFloatRender)
{
    // Left: a loud sine, where a wrong scale shows; right: a tone of 0.4 step, which plain
    // rounding would turn into silence and TPDF dither keeps (as noise around it).
    const double rate = 48000.0;
    // 0.4 / 32768 is 0.4 of a 16-bit step: plain rounding sends every sample to 0.
    juce::AudioBuffer<float> input(2, 48000);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample(0, i, 0.95f * (float) std::sin(juce::MathConstants<double>::twoPi * 440.0 * i / rate));
        input.setSample(1, i, 0.4f / 32768.0f * (float) std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    }
    ASSERT_TRUE(writeWav(file("in.wav"), input, rate));
    // The same input rendered as dithered 16-bit and as 32-bit float, the float one serving as the
    // exact reference.
    for (const char* bits : { "16", "32f" })
    {
        const auto r = runRenderTool({ "--bits", bits, file("in.wav").getFullPathName(),
                                       file(juce::String("out") + bits + ".wav").getFullPathName() });
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    const auto dithered = readAudio(file("out16.wav"));
    const auto exact = readAudio(file("out32f.wav"));
    ASSERT_EQ(dithered.info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16);
    ASSERT_EQ(dithered.buffer.getNumSamples(), exact.buffer.getNumSamples());

    // TPDF (+-1 step) then rounding (+-0.5 step): never more than 1.5 steps off, 0.5 step RMS,
    // no bias.
    double sum = 0.0, squares = 0.0, worst = 0.0;
    const int n = exact.buffer.getNumSamples();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            // The error in 16-bit steps, summed over both channels.
            const double e = (dithered.buffer.getSample(c, i) - exact.buffer.getSample(c, i)) * 32768.0;
            sum += e;
            squares += e * e;
            worst = std::max(worst, std::abs(e));
        }
    EXPECT_LE(worst, 1.5 + 1e-3);
    // Two independent errors: ±1-step TPDF has variance 1/6, rounding adds 1/12, together 1/4, so
    // RMS 0.5 step.
    EXPECT_NEAR(std::sqrt(squares / (2 * n)), 0.5, 0.05);
    EXPECT_NEAR(sum / (2 * n), 0.0, 0.02);
    // Skips the first and last 4800 samples, 0.1 s each; the tone must survive the dither within
    // 15%.
    const double tone = toneAmplitude(exact.buffer, 1, 4800, n - 4800, 1000.0, rate);
    EXPECT_NEAR(toneAmplitude(dithered.buffer, 1, 4800, n - 4800, 1000.0, rate), tone, 0.15 * tone);

    // The same render twice gives the same file: batches are reproducible.
    ASSERT_EQ(runRenderTool({ "--bits", "16", file("in.wav").getFullPathName(), file("again.wav").getFullPathName() }).exitCode, 0);
    // Two renders with the same options must give the same samples, dither included.
    EXPECT_TRUE(identical(readAudio(file("again.wav")).buffer, dithered.buffer));
}

//==============================================================================
TEST_F(RendererFiles, BatchRendersTheGoodFilesAndReportsTheBadOnes)
{
    const double rate = 44100.0;
    const auto inputs = file("inputs");
    inputs.createDirectory();
    ASSERT_TRUE(writeWav(inputs.getChildFile("a.wav"), makeNoise(6000, 0.5f, 1), rate));
    ASSERT_TRUE(writeAudio(inputs.getChildFile("b.flac"), makeSine(300.0, rate, 5000), rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // Starts with a RIFF tag but has no valid WAV structure; notes.txt is not taken as an input at
    // all.
    inputs.getChildFile("broken.wav").replaceWithText("RIFF and nothing else");
    inputs.getChildFile("notes.txt").replaceWithText("not audio, not taken");
    ASSERT_TRUE(writeWav(file("c.wav"), makeNoise(3000, 0.5f, 3), rate));
    const auto out = file("out");

    auto args = busyChain.arguments();
    // Five inputs count: a, b, broken and c render, missing does not exist; broken and missing
    // make 2 of 5 fail.
    args.addArray({ "--tail", "0.2", "-o", out.getFullPathName(), inputs.getFullPathName(), file("c.wav").getFullPathName(),
                    file("missing.wav").getFullPathName() });
    auto r = runRenderTool(args);
    // Exit code 1 once any input fails, though the good ones still render.
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = juce::StringArray::fromLines(r.output.trim());
    // One line per failure plus the summary line.
    EXPECT_EQ(lines.size(), 3) << r.output;
    EXPECT_TRUE(r.output.contains("broken.wav is not a readable")) << r.output;
    EXPECT_TRUE(r.output.contains("cannot read input " + file("missing.wav").getFullPathName())) << r.output;
    EXPECT_TRUE(r.output.contains("2 of 5 inputs failed")) << r.output;

    // Each good output is what the single-file form renders, from the same fresh state.
    for (const auto& [input, name] : { std::pair { inputs.getChildFile("a.wav"), "a.wav" },
                                       std::pair { inputs.getChildFile("b.flac"), "b.wav" },
                                       std::pair { file("c.wav"), "c.wav" } })
    {
        // Each batch output must equal a separate single-file render, so no state carries from one
        // input to the next; b.flac's output is named b.wav.
        auto single = busyChain.arguments();
        single.addArray({ "--tail", "0.2", input.getFullPathName(), file("single.wav").getFullPathName() });
        ASSERT_EQ(runRenderTool(single).exitCode, 0);
        EXPECT_TRUE(identical(readWav(out.getChildFile(name)).buffer, readWav(file("single.wav")).buffer)) << name;
    }
    // Only the three good outputs: nothing for the failures and no partial file.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 3);
    EXPECT_TRUE(partials().isEmpty());

    // Existing outputs stay unless --overwrite is given.
    const auto before = bytesOf(out.getChildFile("a.wav"));
    // Output_Amp changes the output, so any change in bytes would show the file was replaced.
    r = runRenderTool({ "--set", "Output_Amp=-20", "-o", out.getFullPathName(), inputs.getChildFile("a.wav").getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("exists (--overwrite replaces it)")) << r.output;
    EXPECT_EQ(bytesOf(out.getChildFile("a.wav")), before);
    r = runRenderTool({ "--overwrite", "--set", "Output_Amp=-20", "-o", out.getFullPathName(),
                        inputs.getChildFile("a.wav").getFullPathName() });
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(bytesOf(out.getChildFile("a.wav")), before);
}

TEST_F(RendererFiles, TwoWorkersWriteTheSameFilesAsOne)
{
    const double rate = 44100.0;
    juce::StringArray names;
    for (int k = 0; k < 5; ++k)
    {
        const auto name = "in" + juce::String(k) + ".wav";
        // Lengths 4000 to 10000 samples, each with its own noise seed, so jobs finish at different
        // times.
        ASSERT_TRUE(writeWav(file(name), makeNoise(4000 + 1500 * k, 0.5f, k + 1), rate));
        names.add(file(name).getFullPathName());
    }
    for (const char* jobs : { "1", "2" })
    {
        auto args = busyChain.arguments();
        // 16-bit output brings dither in: equal bytes mean it does not depend on which worker
        // renders a file.
        args.addArray({ "--bits", "16", "--tail", "0.3", "-j", jobs, "-o", file(juce::String("j") + jobs).getFullPathName() });
        args.addArray(names);
        const auto r = runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(r.output.isEmpty()) << r.output;
    }
    for (int k = 0; k < 5; ++k)
    {
        const auto name = "in" + juce::String(k) + ".wav";
        const auto one = file("j1").getChildFile(name), two = file("j2").getChildFile(name);
        ASSERT_TRUE(one.existsAsFile() && two.existsAsFile()) << name;
        EXPECT_EQ(bytesOf(one), bytesOf(two)) << name;
    }
}

//==============================================================================
struct Captured
{
    // Stays -1 when the pipe or fork fails or the child did not exit normally.
    int exitCode = -1;
    std::string output;
};

/** Runs the renderer with its progress line due at once, its stderr (and stdout) on a pseudo
    terminal or on a pipe. */
Captured runWithProgressDue(const juce::StringArray& args, bool onTerminal)
{
    // argv points into strings, which is not changed after this, so the pointers stay valid until
    // execve.
    std::vector<std::string> strings { QUORVANE_RENDER_PATH };
    for (const auto& a : args)
        strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The variable comes first with 0 and any inherited copy is skipped, so the child sees just
    // one value; 24 is the length of its name plus the equals sign.
    std::vector<std::string> environment { "QUORVANE_PROGRESS_DELAY=0" };
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QUORVANE_PROGRESS_DELAY=", 24) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& s : environment)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    Captured captured;
    int readEnd = -1;
    pid_t pid = -1;
    if (onTerminal)
    {
        // forkpty gives the child a pseudo terminal for stdin, stdout and stderr; readEnd is the
        // parent's side.
        pid = forkpty(&readEnd, nullptr, nullptr, nullptr);
        if (pid == 0)
        {
            execve(argv[0], argv.data(), envp.data());
            // _exit only if execve failed: 127, without running the forked copy's exit handlers.
            _exit(127);
        }
    }
    else
    {
        int fds[2];
        if (pipe(fds) != 0)
            return captured;
        pid = fork();
        if (pid == 0)
        {
            // Both stdout and stderr go to the pipe, as the terminal case captures both.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // The parent drops its write end, so read returns 0 once the child's copies close.
        close(fds[1]);
        readEnd = fds[0];
    }
    if (pid < 0)
        return captured;
    char chunk[4096];
    for (;;)
    {
        // Output is read to the end before waitpid, so a child filling the pipe is never left
        // blocked.
        const auto n = read(readEnd, chunk, sizeof chunk);
        if (n <= 0) // a terminal reports EIO once the child is gone
            break;
        captured.output.append(chunk, (size_t) n);
    }
    close(readEnd);
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS only holds when the child exited; a signal gives -1.
    captured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return captured;
}

TEST_F(RendererFiles, ProgressShowsOnATerminalOnly)
{
    ASSERT_TRUE(writeWav(file("in.wav"), makeNoise(44100, 0.5f), 44100.0));
    const auto render = [&](bool onTerminal, bool quiet) {
        // A two-second tail keeps the render running, and with the delay at 0 the progress line is
        // due at once.
        juce::StringArray args { "--tail", "2", "--set", "fx_type_ctl_0=15" };
        if (quiet)
            args.add("--quiet");
        args.addArray({ file("in.wav").getFullPathName(), file("out.wav").getFullPathName() });
        return runWithProgressDue(args, onTerminal);
    };

    const auto terminal = render(true, false);
    ASSERT_EQ(terminal.exitCode, 0) << terminal.output;
    EXPECT_NE(terminal.output.find("% "), std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find("x real time"), std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find(" left"), std::string::npos) << terminal.output;
    // A carriage return then the ANSI erase-to-end-of-line sequence; the output must end with it,
    // so the last progress line is wiped.
    const std::string cleared = "\r\033[K";
    ASSERT_GE(terminal.output.size(), cleared.size());
    EXPECT_EQ(terminal.output.substr(terminal.output.size() - cleared.size()), cleared) << "the line is left behind";

    // Both a pipe and --quiet on a terminal must print nothing.
    for (const auto& [what, captured] : { std::pair { "pipe", render(false, false) }, std::pair { "quiet", render(true, true) } })
    {
        EXPECT_EQ(captured.exitCode, 0) << what;
        EXPECT_TRUE(captured.output.empty()) << what << ": " << captured.output;
    }
}

TEST_F(RendererFiles, InterruptedRenderLeavesNoFile)
{
    ASSERT_TRUE(writeWav(file("in.wav"), makeNoise(4410, 0.5f), 44100.0));
    // An hour of tail keeps the render running until it is interrupted; the child inherits this
    // environment.
    std::string program = QUORVANE_RENDER_PATH, tail = "--tail", seconds = "3600", set = "--set", verb = "fx_type_ctl_0=15",
                input = file("in.wav").getFullPathName().toStdString(), output = file("out.wav").getFullPathName().toStdString();
    char* argv[] = { program.data(), tail.data(), seconds.data(), set.data(), verb.data(), input.data(), output.data(), nullptr };
    const pid_t pid = fork();
    if (pid == 0)
    {
        execv(argv[0], argv);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The renderer writes to a hidden partial file beside the output first.
    const auto partial = file(".out.wav.partial");
    // Polls up to 1000 times at 10 ms, ten seconds, until the partial file holds data.
    for (int wait = 0; wait < 1000 && partial.getSize() == 0; ++wait)
        juce::Thread::sleep(10);
    EXPECT_GT(partial.getSize(), 0);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child must end by SIGINT itself rather than by a normal exit, with the partial file gone
    // and no output left.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_FALSE(partial.exists());
    EXPECT_FALSE(file("out.wav").exists());
}

//==============================================================================
/** A 16-bit stereo WAV whose data chunk declares `declared` bytes and holds `held` bytes. */
void writeHostileWav(const juce::File& file, juce::uint32 declared, int held)
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size is declared plus 36 header bytes, capped at 0xFFFFFFFF since the field is 32
    // bits: 0xFFFFFFF0 + 36 would not fit.
    out.writeInt((int) juce::jmin<juce::int64>(0xFFFFFFFFLL, (juce::int64) declared + 36));
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt chunk: PCM, two channels, 44100 Hz, 44100 * 4 bytes a second, 4-byte frames of
    // 16 bits.
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(2);
    out.writeInt(44100);
    out.writeInt(44100 * 4);
    out.writeShort(4);
    out.writeShort(16);
    out.write("data", 4);
    // Declared sizes above INT_MAX become negative ints here, but the four bytes written are the
    // same.
    out.writeInt((int) declared);
    juce::Random random(3);
    // held bytes hold held / 2 samples from a fixed seed: 1000 bytes are 500 samples, 250 stereo
    // frames.
    for (int i = 0; i < held / 2; ++i)
        out.writeShort((short) random.nextInt({ -8000, 8000 }));
    file.replaceWithData(out.getData(), out.getDataSize());
}

TEST_F(RendererFiles, HostileInputsRenderWhatTheyHoldAndSaySo)
{
    writeHostileWav(file("huge.wav"), 0x80000000u, 1000);
    writeHostileWav(file("huger.wav"), 0xFFFFFFF0u, 1000);
    writeHostileWav(file("third.wav"), 30000, 10000);
    juce::AudioBuffer<float> four(4, 3000);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3000; ++i)
            four.setSample(c, i, 0.5f * (float) std::sin(juce::MathConstants<double>::twoPi * (500.0 + 1000.0 * c) * i / 44100.0));
    ASSERT_TRUE(writeWav(file("four.wav"), four, 44100.0));

    struct Case { const char* input; int frames; const char* warning; };
    // Frames are the bytes held over four: 1000 gives 250, 10000 gives 2500; four.wav keeps all
    // 3000.
    const Case cases[] = {
        { "huge.wav", 250, "declares 2147483648 bytes of audio, the file holds 1000" },
        { "huger.wav", 250, "declares 4294967280 bytes of audio, the file holds 1000" },
        { "third.wav", 2500, "declares 30000 bytes of audio, the file holds 10000" },
        { "four.wav", 3000, "has 4 channels; rendering the first two" },
    };
    for (const auto& c : cases)
    {
        const auto r = runRenderTool({ "--tail", "0.01", file(c.input).getFullPathName(), file("out.wav").getFullPathName() });
        EXPECT_EQ(r.exitCode, 0) << c.input << ": " << r.output;
        // The warning must be the single line printed.
        EXPECT_EQ(juce::StringArray::fromLines(r.output.trim()).size(), 1) << c.input << ": " << r.output;
        EXPECT_TRUE(r.output.contains("warning: input " + file(c.input).getFullPathName())) << r.output;
        EXPECT_TRUE(r.output.contains(c.warning)) << c.input << ": " << r.output;
        // 441 samples is the 0.01 s tail at 44.1 kHz.
        EXPECT_EQ(readWav(file("out.wav")).buffer.getNumSamples(), c.frames + 441) << c.input;
    }
    // The two channels rendered are the first two: 500 Hz left, 1500 Hz right.
    const auto out = readWav(file("out.wav")).buffer;
    EXPECT_GT(toneAmplitude(out, 0, 1000, 2000, 500.0, 44100.0), 0.4);
    EXPECT_GT(toneAmplitude(out, 1, 1000, 2000, 1500.0, 44100.0), 0.4);
}

} // namespace
