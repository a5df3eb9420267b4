/*
 * Each test runs the offline render tool as a separate process through runRenderTool, then checks
 * its exit code, its printed output and the files it leaves. The fixture gives every test its own
 * temporary folder, and writeInput puts generated audio there as WAV input. Failure tables share
 * one loop that demands a non-zero exit, a given message fragment and no output file. The MIDI
 * helpers stamp messages in ticks and write them as standard MIDI files at 480 ticks per quarter
 * note, so tick counts convert to seconds through the file's tempo map.
 */
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

class Renderer : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    const juce::File folder = temporary.get();

    juce::File file(const char* name) const { return folder.getChildFile(name); }

    // The WAV write is expected to succeed; the file is returned so callers can pass its path
    // straight to the tool.
    juce::File writeInput(const char* name, const juce::AudioBuffer<float>& audio, double rate = 44100.0) const
    {
        auto f = file(name);
        EXPECT_TRUE(writeWav(f, audio, rate));
        return f;
    }
};

// --list-params prints one tab-separated line per parameter: index, id, display name, minimum,
// maximum, default and the default's display text. There are 75 parameters, indexed 0 to 74.
TEST_F(Renderer, ListsParameters)
{
    const auto r = runRenderTool({ "--list-params" });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    ASSERT_EQ(lines.size(), 75);
    EXPECT_EQ(lines[0], "0\tx_ctl_0\tFX 1 X\t0\t1\t0\t0.000");
    EXPECT_EQ(lines[5], "5\tx_seq_divisions_0\tFX 1 X Seq Rate\t1\t16\t16\t1/16");
    EXPECT_EQ(lines[72], "72\tInput_Amp\tInput Amp\t-70\t6\t0\t+0.00 dB");
    EXPECT_EQ(lines[74], "74\tDry_Wet\tDry/Wet\t0\t100\t100\t100.00 %");
}

TEST_F(Renderer, RendersThroughTheDefaultChain)
{
    // Mono input feeds both channels; output is 32-bit float stereo at the input rate, plus the tail.
    const auto input = writeInput("in.wav", makeSine(1000.0, 48000.0, 48000, 0.5f, 1), 48000.0);
    const auto output = file("out.wav");
    // A 0.25 s tail at 48000 Hz adds 12000 samples, the extra length checked below.
    const auto r = runRenderTool({ input.getFullPathName(), output.getFullPathName(), "--tail", "0.25", "--block", "300" });
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const auto wav = readWav(output);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.sampleRate, 48000.0);
    EXPECT_EQ(wav.bitsPerSample, 32u);
    ASSERT_EQ(wav.buffer.getNumChannels(), 2);
    EXPECT_EQ(wav.buffer.getNumSamples(), 48000 + 12000);
    // This window is the middle half-second of each channel. A sine of amplitude 0.5 has an RMS of
    // 0.5/√2 ≈ 0.354, so the default chain must pass the level unchanged on both channels.
    EXPECT_NEAR(rms(wav.buffer, 0, 24000, 24000), 0.5f / std::sqrt(2.0f), 0.002f);
    EXPECT_NEAR(rms(wav.buffer, 1, 24000, 24000), 0.5f / std::sqrt(2.0f), 0.002f);
    // From 2000 samples into the tail onward, the output must be near silence (peak below 1e-4).
    EXPECT_LT(peak(wav.buffer, 48000 + 2000, 10000), 1e-4f);
    // A successful run must leave no partial file beside the output.
    EXPECT_FALSE(folder.getChildFile(".out.wav.partial").exists());
}

/** Level of each sequencer step of PAN AMP driven by a Y sequence of 1, 0, 1, 0 ... */
TEST_F(Renderer, TempoAndPlayHeadDriveTheSequencers)
{
    const auto input = writeInput("in.wav", makeSine(1000.0, 44100.0, 44100 * 2));
    // Block 0 becomes PAN AMP with a two-step Y sequence of 1, 0, so even steps are loud and odd
    // steps quiet.
    const juce::StringArray chain { "--set", "fx_type_ctl_0=1", "--set", "x_ctl_0=0.5", "--set", "y_seq_active_0=1",
                                    "--set", "y_seq_steps_0=2", "--steps", "0:y=1,0", "--set", "Input_Amp=0" };

    struct Case { const char* what; juce::StringArray extra; int stepLength; bool alternates; };
    // Step lengths in samples at 44100 Hz: a sixteenth at 120 BPM lasts 0.125 s, or 5512.5
    // samples, taken as 5512; at 60 BPM it lasts 0.25 s, or 11025. Without a play head the
    // sequence must not advance, so both windows match.
    const Case cases[] = {
        { "120 BPM sixteenths", {}, 5512, true },
        { "60 BPM", { "--bpm", "60" }, 11025, true },
        { "no play head stays on step 0", { "--no-playhead" }, 5512, false },
    };
    for (const auto& c : cases)
    {
        const auto output = file("out.wav");
        auto args = chain;
        args.addArray(c.extra);
        args.addArray({ input.getFullPathName(), output.getFullPathName() });
        const auto r = runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto wav = readWav(output);
        // Levels late in step 4 (value 1) and step 5 (value 0), after the 60 ms level smoothing.
        const int window = 1000;
        // Step n spans [nL, (n+1)L), so this window is the last 1000 samples of step 4, and the
        // next line's window is the last 1000 of step 5. Only channel 1 is measured.
        const float a = rms(wav.buffer, 1, 5 * c.stepLength - window, window);
        const float b = rms(wav.buffer, 1, 6 * c.stepLength - window, window);
        // When the sequence alternates, step 4 must be more than ten times as loud as step 5. When
        // it holds still, the two levels must be within 5 % of each other.
        if (c.alternates)
            EXPECT_GT(a, 10.0f * b + 1e-3f) << c.what;
        else
            EXPECT_NEAR(a, b, 0.05f * a) << c.what;
    }
}

TEST_F(Renderer, StateFilesRoundTrip)
{
    const auto input = writeInput("in.wav", makeNoise(20000, 0.5f));
    const auto saved = file("state.xml");
    // The state is saved after applying --set and --steps, and the same run also renders a.wav for
    // comparison.
    auto r = runRenderTool({ "--set", "fx_type_ctl_1=1", "--set", "y_ctl_1=0.7", "--set", "Dry_Wet=60", "--steps",
                           "3:x=0.5,0.25", "--save-state", saved.getFullPathName(), input.getFullPathName(),
                           file("a.wav").getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto xml = juce::XmlDocument::parse(saved);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Quorvane_Saved_Data"));
    // The saved sequence for block 3 must start with the two steps given on the command line.
    EXPECT_EQ(xml->getChildByName("SequenceData")->getStringAttribute("seq_3_0").substring(0, 11), "[0.5, 0.25,");

    // Rendering from the saved state alone must reproduce a.wav sample for sample.
    r = runRenderTool({ "--state", saved.getFullPathName(), input.getFullPathName(), file("b.wav").getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(identical(readWav(file("a.wav")).buffer, readWav(file("b.wav")).buffer));
}

TEST_F(Renderer, ErrorsExitNonZeroWithoutOutput)
{
    const auto input = writeInput("in.wav", makeSine(440.0, 44100.0, 4410));
    file("not.wav").replaceWithText("RIFF? no.");
    // The file holds 5000 zeroed bytes with an .mp3 extension.
    file("zeros.mp3").replaceWithData(juce::HeapBlock<char>(5000, true), 5000); // mpg123 complains while failing
    file("bad.xml").replaceWithText("<Quorvane_Saved_Data><unclosed>");
    file("dir").createDirectory();
    file("plain").replaceWithText("a file where a directory is needed");
    const auto dir = file("dir").getFullPathName();
    const auto in = input.getFullPathName();
    const auto out = file("out.wav").getFullPathName();

    struct Case { const char* what; juce::StringArray args; const char* message; };
    // Each case breaks one argument or one file. Its message fragment must appear in the tool's
    // output.
    const Case cases[] = {
        { "missing input", { file("missing.wav").getFullPathName(), out }, "cannot read input" },
        { "not a WAV", { file("not.wav").getFullPathName(), out }, "not a readable WAV" },
        { "unknown id", { "--set", "warp_9=1", in, out }, "unknown parameter id 'warp_9'" },
        { "out of range", { "--set", "Dry_Wet=150", in, out }, "out of range" },
        { "not a number", { "--set", "x_ctl_0=lots", in, out }, "is not a number" },
        { "bad steps block", { "--steps", "6:x=0.5", in, out }, "bad step syntax" },
        { "bad steps axis", { "--steps", "1:z=0.5", in, out }, "bad step syntax" },
        { "bad steps values", { "--steps", "1:x=0.5,,up", in, out }, "bad step syntax" },
        { "too many steps", { "--steps", "1:x=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", in, out }, "bad step syntax" },
        { "bad block size", { "--block", "0", in, out }, "bad --block" },
        { "unwritable output", { in, folder.getChildFile("no/such/dir/out.wav").getFullPathName() }, "cannot write output" },
        { "malformed state", { "--state", file("bad.xml").getFullPathName(), in, out }, "not well-formed" },
        { "missing files", { "--bpm", "100" }, "expected INPUT.wav and OUTPUT.wav" },
        { "unknown option", { "--frobnicate", in, out }, "unknown option" },
        { "corrupt MP3", { file("zeros.mp3").getFullPathName(), out }, "not a readable WAV, AIFF, FLAC, Ogg Vorbis or MP3" },
        { "output is a directory", { in, dir }, "is a directory" },
        { "state path is a directory", { "--save-state", dir, in, out }, "is a directory" },
        { "snapshot path is a directory", { "--editor-png", dir, in, out }, "is a directory" },
        { "read-only output format", { in, file("out.mp3").getFullPathName() }, "cannot write MP3" },
        { "float FLAC", { "--bits", "32f", in, file("out.flac").getFullPathName() }, "FLAC holds 16 or 24-bit" },
        { "bad bits", { "--bits", "32", in, out }, "bad --bits" },
        { "bad format", { "--format", "mp3", in, out }, "bad --format" },
        { "bad jobs", { "-j", "0", "-o", dir, in }, "bad --jobs" },
        { "batch with a state file", { "--save-state", out, "-o", dir, in }, "need the single-file form" },
        { "batch without inputs", { "-o", dir }, "expected one or more INPUT" },
        { "batch into a file", { "-o", file("plain").getFullPathName(), in }, "is a file" },
    };
    for (const auto& c : cases)
    {
        const auto r = runRenderTool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_TRUE(r.output.contains(c.message)) << c.what << ": " << r.output;
        // The error must be the only line printed, with no extra decoder chatter.
        EXPECT_EQ(juce::StringArray::fromLines(r.output.trim()).size(), 1) << c.what << ": " << r.output;
        EXPECT_FALSE(file("out.wav").exists()) << c.what;
        // dir must remain an empty directory: cases that name it as the output, state or snapshot
        // path must write nothing into it.
        EXPECT_TRUE(file("dir").isDirectory() && file("dir").getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0)
            << c.what;
    }
}

//==============================================================================
// MIDI files and maps

/** Writes a standard MIDI file at 480 ticks per quarter note; each track is a list of events
    whose time stamps are in ticks. */
juce::File writeMidiFile(const juce::File& file, const std::vector<juce::MidiMessageSequence>& tracks, int format = 1)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(480);
    for (const auto& track : tracks)
        midi.addTrack(track);
    file.deleteFile();
    juce::FileOutputStream out(file);
    // Format 1 is the default and holds several tracks. The tests pass 0 for a single track and 2
    // to make the tool reject the file.
    EXPECT_TRUE(midi.writeTo(out, format));
    return file;
}

// Returns a copy of the message, with its time stamp in ticks.
juce::MidiMessage at(juce::MidiMessage message, double ticks)
{
    message.setTimeStamp(ticks);
    return message;
}

juce::MidiMessageSequence sequence(std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiMessageSequence s;
    for (const auto& m : messages)
        s.addEvent(m);
    return s;
}

TEST_F(Renderer, MidiFileDrivesMappedControllersOnItsTempoMap)
{
    // Output_Amp follows controller 7; the controller drops to 0 on beat 2. The tempo is 120 BPM
    // for the first beat and 60 BPM after it, so beat 2 falls at 0.5 + 1.0 = 1.5 s.
    const double rate = 44100.0;
    const auto input = writeInput("in.wav", makeSine(1000.0, rate, (int) (2.5 * rate)));
    file("map.mpcc").replaceWithText("<Quorvane_MIDI_MAP><Output_Amp cc=\"7\"/></Quorvane_MIDI_MAP>");
    // 500000 µs per quarter note is 120 BPM and 1000000 is 60 BPM; the tempo switches at tick 480,
    // after one beat.
    const auto tempo = sequence({ at(juce::MidiMessage::tempoMetaEvent(500000), 0),
                                  at(juce::MidiMessage::tempoMetaEvent(1000000), 480) });
    // Controller 7 on channel 3 drops to 0 at tick 960, which is beat 2.
    const auto controls = sequence({ at(juce::MidiMessage::controllerEvent(3, 7, 0), 960) });
    const auto midi = writeMidiFile(file("song.mid"), { tempo, controls });
    const auto output = file("out.wav");
    const auto saved = file("state.xml");

    const auto r = runRenderTool({ "--midi", midi.getFullPathName(), "--midi-map", file("map.mpcc").getFullPathName(),
                                 "--save-state", saved.getFullPathName(), input.getFullPathName(),
                                 output.getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto wav = readWav(output);
    const auto level = [&](double from, double to) {
        return rms(wav.buffer, 0, (int) (from * rate), (int) ((to - from) * rate));
    };
    // Up to 1.49 s the output stays at the full sine level (≈ 0.354 RMS); from 1.6 s on it must be
    // silent.
    EXPECT_NEAR(level(1.0, 1.49), 0.5f / std::sqrt(2.0f), 0.01f);
    EXPECT_LT(level(1.6, 2.5), 0.001f);

    const auto state = juce::parseXML(saved);
    ASSERT_NE(state, nullptr);
    // The map loaded with --midi-map must be stored in the saved state.
    EXPECT_NE(state->getChildByName("Quorvane_MIDI_MAP")->getChildByName("Output_Amp"), nullptr);
}

TEST_F(Renderer, ProgramChangesAreHeardFromTheNextBlock)
{
    CleanPresetsFolder presets; // the renderer shares this test's home folder
    Quorvane::PluginProcessor source;
    setParameter(source, "Output_Amp", -70.0f);
    source.presetsManager.setCurrentPresetName("Quiet");
    // The third argument writes the preset under the program-change folder, where a program change
    // can reach it.
    presets.write("Quiet.qvnp", *source.saveState(false, false), true);

    const double rate = 44100.0;
    const auto input = writeInput("in.wav", makeSine(1000.0, rate, (int) (2.0 * rate)));
    // No tempo event: 120 BPM, so tick 960 is at 1 s.
    const auto midi = writeMidiFile(file("pc.mid"), { sequence({ at(juce::MidiMessage::programChange(1, 0), 960) }) }, 0);
    const auto output = file("out.wav");
    const auto saved = file("state.xml");

    const auto r = runRenderTool({ "--midi", midi.getFullPathName(), "--save-state", saved.getFullPathName(),
                                 input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto wav = readWav(output);
    // Before 1 s the output is at full level. From 1.1 s on, Output_Amp at −70 dB scales 0.354 RMS
    // to about 1.1e-4, below the 0.001 bound.
    EXPECT_NEAR(rms(wav.buffer, 0, (int) (0.5 * rate), (int) (0.49 * rate)), 0.5f / std::sqrt(2.0f), 0.01f);
    EXPECT_LT(rms(wav.buffer, 0, (int) (1.1 * rate), (int) (0.9 * rate)), 0.001f);
    // The saved state must name the preset that the program change loaded.
    EXPECT_EQ(juce::parseXML(saved)->getChildByName("Metadata")->getStringAttribute("Preset_Name"), "Quiet");
}

TEST_F(Renderer, MidiOptionErrors)
{
    const auto in = writeInput("in.wav", makeSine(440.0, 44100.0, 4410)).getFullPathName();
    const auto out = file("out.wav").getFullPathName();
    file("not.mid").replaceWithText("MThd? no.");
    file("wrong.mpcc").replaceWithText("<Some_Map/>");
    file("broken.mpcc").replaceWithText("<Quorvane_MIDI_MAP><x");
    // This is a valid MIDI file, but in format 2, which the tool refuses.
    writeMidiFile(file("format2.mid"), { sequence({ at(juce::MidiMessage::programChange(1, 0), 0) }) }, 2);

    struct Case { const char* what; juce::StringArray args; const char* message; };
    const Case cases[] = {
        { "missing MIDI file", { "--midi", file("none.mid").getFullPathName(), in, out }, "cannot read MIDI file" },
        { "not a MIDI file", { "--midi", file("not.mid").getFullPathName(), in, out }, "not a standard MIDI file" },
        { "format 2", { "--midi", file("format2.mid").getFullPathName(), in, out }, "has format 2" },
        { "missing map", { "--midi-map", file("none.mpcc").getFullPathName(), in, out }, "cannot read MIDI map" },
        { "not a map", { "--midi-map", file("wrong.mpcc").getFullPathName(), in, out }, "is not a Quorvane MIDI map" },
        { "broken map", { "--midi-map", file("broken.mpcc").getFullPathName(), in, out }, "is not a Quorvane MIDI map" },
    };
    for (const auto& c : cases)
    {
        const auto r = runRenderTool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_TRUE(r.output.contains(c.message)) << c.what << ": " << r.output;
        EXPECT_FALSE(file("out.wav").exists()) << c.what;
    }
}

TEST_F(Renderer, EditorSnapshot)
{
    const auto png = file("editor.png");
    auto load = [&] { return juce::ImageFileFormat::loadFrom(png); };

    auto r = runRenderTool({ "--editor-png", png.getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto defaults = load();
    // With no --editor-width, the snapshot is 980 × 600.
    EXPECT_EQ(defaults.getWidth(), 980);
    EXPECT_EQ(defaults.getHeight(), 600);

    // --set reaches the editor: the DRY/WET knob (40 x 40 at 902, 466) fills its left half
    // at 0 % and not at 100 %.
    r = runRenderTool({ "--set", "Dry_Wet=0", "--editor-png", png.getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Pixel (905, 486) lies 3 px into the knob's left half, at its vertical middle.
    EXPECT_NE(load().getPixelAt(905, 486), defaults.getPixelAt(905, 486));

    // With files the audio is rendered too; the width sets the scale.
    const auto input = writeInput("in.wav", makeSine(440.0, 44100.0, 4410));
    r = runRenderTool({ "--editor-png", png.getFullPathName(), "--editor-width", "1960", input.getFullPathName(),
                      file("out.wav").getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(readWav(file("out.wav")).valid);
    // Doubling the width to 1960 doubles the scale, so the height goes from 600 to 1200.
    EXPECT_EQ(load().getWidth(), 1960);
    EXPECT_EQ(load().getHeight(), 1200);

    png.deleteFile();
    // The old snapshot is deleted first so the existence check below cannot pass because of it.
    // Each of these widths must be rejected with exit code 1, and no file may be written.
    for (const char* width : { "244", "7841", "wide", "980.5" })
    {
        r = runRenderTool({ "--editor-png", png.getFullPathName(), "--editor-width", width });
        EXPECT_EQ(r.exitCode, 1) << width;
        EXPECT_TRUE(r.output.contains("bad --editor-width")) << r.output;
        EXPECT_FALSE(png.exists()) << width;
    }
    // The parent folders do not exist, so writing the snapshot must fail.
    r = runRenderTool({ "--editor-png", folder.getChildFile("no/such/dir/e.png").getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("cannot write editor snapshot")) << r.output;
}

} // namespace
