// The renderer's --preset and --list-presets: user presets first, then the built-in bank.

#include "helpers/TestSupport.h"
#include "persistence/FactoryBank.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Each test gets a clean presets folder and a temporary folder holding the noise input. The user
// presets written there change which file a --preset name resolves to, while the bank's copy stays
// the reference.
class RendererPresets : public ::testing::Test
{
protected:
    CleanPresetsFolder presets; // the bank recorded as installed: the renderer writes nothing
    TemporaryFolder temporary;
    const juce::File input = temporary.get().getChildFile("in.wav");
    // This is the first entry of the embedded bank, the one the tests shadow with user files. The
    // list test starts the bank at index 1 because its user copy takes this entry's place.
    const Quorvane::FactoryBank::Preset& factory = Quorvane::FactoryBank::embedded().getPresets().front();

    // 22050 samples at 44100 Hz give half a second of noise at amplitude 0.3. It is written once
    // per test, before any render reads it.
    RendererPresets() { writeWav(input, makeNoise(22050, 0.3f), 44100.0); }

    /** A user preset that sets block 0 to PAN AMP with the given level, so renders tell apart. */
    juce::String userPreset(const juce::String& name, float level) const
    {
        // A fresh processor differs from the defaults only in these three parameters. The level
        // tells renders apart: 1.0 for the top-level copy and 0.5 for the edited one, so neither
        // matches the bank or each other.
        Quorvane::PluginProcessor source;
        setParameter(source, "fx_type_ctl_0", 1.0f);
        setParameter(source, "x_ctl_0", 0.5f);
        setParameter(source, "y_ctl_0", level);
        source.presetsManager.setCurrentPresetName(name);
        return source.saveState(false, false)->toString();
    }

    // The input and output paths are appended after the options, so options always come first.
    // With exitCode null, a non-zero exit fails the test. Passing a pointer hands the code to the
    // caller instead, for cases that are meant to fail.
    juce::AudioBuffer<float> render(const juce::StringArray& options, int* exitCode = nullptr,
                                    juce::String* output = nullptr) const
    {
        const auto out = temporary.get().getChildFile("out.wav");
        // The output is removed first so a failed run cannot leave an earlier render behind to be
        // read back, or to satisfy the existence checks.
        out.deleteFile();
        auto args = options;
        args.add(input.getFullPathName());
        args.add(out.getFullPathName());
        const auto r = runRenderTool(args);
        if (exitCode == nullptr)
        {
            EXPECT_EQ(r.exitCode, 0) << args.joinIntoString(" ") << ": " << r.output;
        }
        else
        {
            *exitCode = r.exitCode;
        }
        if (output != nullptr)
            *output = r.output;
        return readWav(out).buffer;
    }
};

TEST_F(RendererPresets, PresetNamesFindUserPresetsFirstThenTheBank)
{
    // The bank's raw bytes, saved as a state file, give the reference render. Every lookup that
    // reaches the bank must match it sample for sample.
    const auto stateFile = temporary.get().getChildFile("factory.qvnp");
    stateFile.replaceWithData(factory.data, factory.size);
    const auto factoryRender = render({ "--state", stateFile.getFullPathName() });
    ASSERT_GT(factoryRender.getNumSamples(), 0);

    // Not installed: the bank's copy, by name or by category and name.
    EXPECT_TRUE(identical(render({ "--preset", factory.name }), factoryRender));
    EXPECT_TRUE(identical(render({ "--preset", factory.category + "/" + factory.name }), factoryRender));

    // A user preset of the same name: at the top level it wins over the bank by name; the
    // category still reaches the bank. In the category's folder it replaces the bank's.
    presets.write(factory.name + ".qvnp", userPreset("Top", 1.0f));
    const auto top = render({ "--preset", factory.name });
    EXPECT_FALSE(identical(top, factoryRender));
    // A leading slash names the top level, with an empty category, explicitly, and must pick the
    // same user file as the bare name.
    EXPECT_TRUE(identical(render({ "--preset", "/" + factory.name }), top));
    EXPECT_TRUE(identical(render({ "--preset", factory.category + "/" + factory.name }), factoryRender));

    // Written into the category's sub-folder, this file now answers category/name. Its render
    // (level 0.5) differs from both the bank copy and the top-level user preset (level 1.0).
    presets.write(factory.category + "/" + factory.name + ".qvnp", userPreset("Edited", 0.5f));
    EXPECT_FALSE(identical(render({ "--preset", factory.category + "/" + factory.name }), factoryRender));
    EXPECT_FALSE(identical(render({ "--preset", factory.category + "/" + factory.name }), top));

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // Every case must exit with code 1, print its message, and leave no output file.
    const Case errors[] = {
        { { "--preset", "No Such Preset" }, "no preset named 'No Such Preset'" },
        { { "--preset", "Wrong Category/" + factory.name }, "no preset named" },
        { { "--preset", factory.name.toLowerCase() }, "no preset named" }, // names are exact
        { { "--preset", factory.name, "--state", stateFile.getFullPathName() }, "either --state or --preset" },
    };
    // The unreadable file is written before the loop, so each error case runs with it in the
    // folder. Lookups of other names must still fail with their own message.
    presets.write("Broken.qvnp", "<Quorvane_Saved_Data><unclosed>");
    for (const auto& c : errors)
    {
        int exitCode = 0;
        juce::String output;
        render(c.args, &exitCode, &output);
        EXPECT_EQ(exitCode, 1) << c.args.joinIntoString(" ");
        EXPECT_TRUE(output.contains(c.message)) << output;
        EXPECT_FALSE(temporary.get().getChildFile("out.wav").exists());
    }
    int exitCode = 0;
    juce::String output;
    // Asking for the broken file by name reaches it, and the tool reports its content rather than
    // a missing name.
    render({ "--preset", "Broken" }, &exitCode, &output);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.contains("not a Quorvane state document")) << output;
}

TEST_F(RendererPresets, ListShowsUserPresetsThenTheBankNotInstalled)
{
    presets.write("Mine.qvnp", userPreset("Mine", 1.0f));
    // The third argument places the file under MIDI, as the expected list line for Prog shows.
    presets.write("Prog.qvnp", userPreset("Prog", 1.0f), true);
    presets.write(factory.category + "/" + factory.name + ".qvnp", userPreset("Edited", 0.5f));

    const auto r = runRenderTool({ "--list-presets" });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto lines = juce::StringArray::fromLines(r.output.trimEnd());
    const auto& bank = Quorvane::FactoryBank::embedded().getPresets();
    // There are three user lines plus the bank without its first entry, whose place the edited
    // user copy takes: 3 + (n − 1) = 2 + n.
    ASSERT_EQ(lines.size(), 2 + (int) bank.size());

    const auto folder = presets.folder().getFullPathName();
    // Top-level user presets have no category, so the line starts with a tab, then the name and
    // the full path.
    EXPECT_EQ(lines[0], "\tMine\t" + folder + "/Mine.qvnp");
    // Sub-folders in natural order, the program-change folder among them.
    juce::StringArray subFolders { factory.category + "\t" + factory.name + "\t" + folder + "/" + factory.category + "/"
                                       + factory.name + ".qvnp",
                                   "MIDI\tProg\t" + folder + "/MIDI/Prog.qvnp" };
    // Sub-folders follow natural order, so if the factory category sorts after MIDI, the two
    // expected lines swap.
    if (factory.category.compareNatural("MIDI") > 0)
        subFolders.move(0, 1);
    EXPECT_EQ(lines[1], subFolders[0]);
    EXPECT_EQ(lines[2], subFolders[1]);
    // The loop starts at 1 because bank[0] already appears above as the user's edited file. The
    // remaining built-in entries follow in bank order, marked built-in instead of a path.
    for (size_t i = 1; i < bank.size(); ++i)
        EXPECT_EQ(lines[2 + (int) i], bank[i].category + "\t" + bank[i].name + "\tbuilt-in");
}

} // namespace
