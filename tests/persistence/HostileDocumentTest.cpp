// Documents that once made the XML parser loop for ever, fed through every way a document
// reaches the plug-in: each is refused at once and leaves the state as it was.

#include "helpers/TestSupport.h"
#include "persistence/XmlFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>

using namespace testing_support;

namespace
{

/** The inputs named hang-* in the replayed fuzz corpus, whatever target found them. */
std::vector<juce::File> hangInputs()
{
    std::vector<juce::File> files;
    const juce::File corpus(QUORVANE_TEST_DATA_DIR "/fuzz");
    for (const auto& entry : juce::RangedDirectoryIterator(corpus, true, "hang-*", juce::File::findFiles))
        files.push_back(entry.getFile());
    std::sort(files.begin(), files.end());
    return files;
}

/** Runs the action and ends the whole program if it has not finished in a time no working path
    comes near: a hung parser cannot be stopped, and the test would only wait with it. */
void mustFinish(const juce::String& what, const std::function<void()>& action)
{
    std::promise<void> finished;
    std::thread watchdog([done = finished.get_future(), what]() mutable {
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        {
            std::fprintf(stderr, "%s never finished\n", what.toRawUTF8());
            std::_Exit(1);
        }
    });
    action();
    finished.set_value();
    watchdog.join();
}

juce::String stateOf(Quorvane::PluginProcessor& p) { return p.saveState(true, true)->toString(); }

/** A processor with some state of its own to lose: a parameter, a step, a mapping, a name. */
void giveState(Quorvane::PluginProcessor& p)
{
    setParameter(p, "x_ctl_2", 0.75f);
    p.xSequenceData[1][3] = 0.5f;
    p.ccMapper.mapLastCCToParameter("y_ctl_4");
    p.presetsManager.setCurrentPresetName("Mine");
}

class HostileDocuments : public ::testing::Test
{
protected:
    CleanPresetsFolder presets;
    TemporaryFolder temporary;
    const std::vector<juce::File> inputs = hangInputs();

    void SetUp() override { ASSERT_GE(inputs.size(), 3u); }

    static juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }
};

TEST_F(HostileDocuments, AreRefusedOnEveryPathAndChangeNothing)
{
    // Paths that act on a running processor: each must leave its whole state as it was.
    struct Path
    {
        const char* name;
        std::function<void(Quorvane::PluginProcessor&, const juce::File&)> load;
    };
    const Path paths[] = {
        { "host state",
          [](Quorvane::PluginProcessor& p, const juce::File& file) {
              auto text = bytesOf(file);
              juce::MemoryBlock wrapped;
              juce::MemoryOutputStream out(wrapped, false);
              out.writeInt(0x21324356);
              out.writeInt((int) text.getSize() + 1);
              out.write(text.getData(), text.getSize());
              out.writeByte(0);
              out.flush();
              p.setStateInformation(wrapped.getData(), (int) wrapped.getSize());
          } },
        { "preset file", [](Quorvane::PluginProcessor& p, const juce::File& file) { EXPECT_FALSE(p.loadPresetFile(file)); } },
        { "MIDI map file",
          [](Quorvane::PluginProcessor& p, const juce::File& file) { EXPECT_FALSE(p.ccMapper.loadMapFromFile(file)); } },
    };

    for (const auto& input : inputs)
    {
        for (const auto& path : paths)
        {
            auto p = makePreparedProcessor(48000.0, 256);
            giveState(*p);
            const auto before = stateOf(*p);
            mustFinish(juce::String(path.name) + " " + input.getFileName(), [&] { path.load(*p, input); });
            EXPECT_EQ(stateOf(*p), before) << path.name << " " << input.getFileName();
        }

        // A program change to it.
        presets.write("A.qvnp", bytesOf(input).toString(), true);
        {
            auto p = makePreparedProcessor(48000.0, 256);
            giveState(*p);
            const auto before = stateOf(*p);
            mustFinish("program change " + input.getFileName(), [&] {
                renderMidiBlock(*p, { juce::MidiMessage::programChange(1, 0) });
                p->dispatchDeferredMidi();
            });
            EXPECT_EQ(stateOf(*p), before) << input.getFileName();
        }
        presets.programFolder().getChildFile("A.qvnp").deleteFile();
    }
}

TEST_F(HostileDocuments, AtStartupGiveTheDefaults)
{
    const auto fresh = stateOf(*std::make_unique<Quorvane::PluginProcessor>());
    const auto settings = Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile();
    const auto setAside = settings.getSiblingFile(settings.getFileName() + ".unreadable");

    for (const auto& input : inputs)
    {
        // The default preset every new instance starts from, and the settings file.
        presets.write("User_Default.qvnp", bytesOf(input).toString());
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE(input.copyFileTo(settings));

        mustFinish("startup " + input.getFileName(), [&] {
            Quorvane::PluginProcessor p;
            EXPECT_EQ(stateOf(p), fresh) << input.getFileName();
            EXPECT_EQ(p.settingsFile->getIntValue("editor_width", 980), 980);
            p.settingsFile->setValue("editor_width", 1200);
        });
        EXPECT_TRUE(setAside.hasIdenticalContentTo(input)) << "kept for the user to look at";
        mustFinish("settings saved after " + input.getFileName(), [&] {
            Quorvane::PluginProcessor p;
            EXPECT_EQ(p.settingsFile->getIntValue("editor_width", 980), 1200) << "written afresh";
        });
        presets.folder().getChildFile("User_Default.qvnp").deleteFile();
        settings.deleteFile();
    }
    setAside.deleteFile();
}

TEST_F(HostileDocuments, RendererRefusesThemAsStateMidiMapAndPreset)
{
    const auto in = temporary.get().getChildFile("in.wav"), out = temporary.get().getChildFile("out.wav");
    ASSERT_TRUE(writeWav(in, makeNoise(4800), 48000.0));
    for (const auto& input : inputs)
    {
        presets.write("Hostile.qvnp", bytesOf(input).toString());
        const std::pair<const char*, juce::String> options[] = {
            { "--state", input.getFullPathName() },
            { "--midi-map", input.getFullPathName() },
            { "--preset", "Hostile" },
        };
        for (const auto& [option, argument] : options)
        {
            juce::ChildProcess render;
            ASSERT_TRUE(render.start(juce::StringArray { QUORVANE_RENDER_PATH, option, argument, in.getFullPathName(),
                                                        out.getFullPathName() },
                                     juce::ChildProcess::wantStdErr));
            const bool finished = render.waitForProcessToFinish(60000);
            if (! finished)
                render.kill();
            ASSERT_TRUE(finished) << option << " " << input.getFileName();
            EXPECT_EQ(render.getExitCode(), 1u) << option << " " << input.getFileName();
            EXPECT_FALSE(out.exists());
        }
    }
}

} // namespace
