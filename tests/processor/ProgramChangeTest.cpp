/*
 * Tests how MIDI program changes choose and load preset files from the presets folder. The audio
 * thread only records the last program number of a block in pendingProgram and sets
 * pendingProgramChange. The load happens later, through dispatchDeferredMidi, a run of the message
 * loop, or applyPendingProgramChange. SetUp writes three presets, named so that plain and natural
 * sort orders differ, plus one file that is not a preset, before any processor is made. The tests
 * cover list order, numbers outside the list, and a list that stays as it was when the processor
 * was made. They also cover controllers around a change, the paths with and without an editor, and
 * broken or missing files.
 */
#include "helpers/TestSupport.h"
#include "persistence/ProgramChangeManager.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Quorvane::ProgramChangeManager;

namespace
{

juce::MidiMessage program(int number, int channel = 1)
{
    // JUCE takes the channel first; this helper takes the program number first and defaults the
    // channel to 1.
    return juce::MidiMessage::programChange(channel, number);
}

juce::MidiMessage cc(int controller, int value)
{
    // Controller events always go out on channel 1.
    return juce::MidiMessage::controllerEvent(1, controller, value);
}

/** A state document named after its preset, with X of block 0 set. */
juce::String presetText(const juce::String& name, float x0)
{
    // A fresh processor is the source, so only X of block 0 and the preset name differ from the
    // defaults.
    Quorvane::PluginProcessor source;
    setParameter(source, "x_ctl_0", x0);
    source.presetsManager.setCurrentPresetName(name);
    // Both flags false: the same form a preset load reads, with no View_Mode_ attribute.
    return source.saveState(false, false)->toString();
}

class ProgramChange : public ::testing::Test
{
protected:
    CleanPresetsFolder presets;

    void SetUp() override
    {
        presets.write("B.qvnp", presetText("B", 0.3f), true);
        presets.write("A10.qvnp", presetText("A10", 0.2f), true);
        // In plain string order A10 would come before A2; natural order compares 2 with 10 and
        // puts A2 first.
        presets.write("A2.qvnp", presetText("A2", 0.1f), true);
        // Not a .qvnp file, so it must stay out of the program list.
        presets.write("notes.txt", "not a preset", true);
    }

    std::unique_ptr<Quorvane::PluginProcessor> makeProcessor() { return makePreparedProcessor(48000.0, 256); }

    // Reads the raw value of X of block 0 atomically, as the audio thread would.
    static float x0(Quorvane::PluginProcessor& p) { return p.parameters.getRawParameterValue("x_ctl_0")->load(); }
};

TEST_F(ProgramChange, ProgramsSelectTheFolderInNaturalOrder)
{
    const auto list = ProgramChangeManager::createProgramList();
    EXPECT_EQ(list.joinIntoString("|"), "A2.qvnp|A10.qvnp|B.qvnp");
    // Index 3 is one past the three entries, yet it maps to the folder itself; 4 and -1 give an
    // empty File.
    EXPECT_EQ(ProgramChangeManager::getPresetFileForMIDIProgramChange(list, 3), presets.programFolder());
    EXPECT_EQ(ProgramChangeManager::getPresetFileForMIDIProgramChange(list, 4), juce::File());
    EXPECT_EQ(ProgramChangeManager::getPresetFileForMIDIProgramChange(list, -1), juce::File());

    struct Case
    {
        int program;
        const char* name; // INIT: nothing loaded
    };
    // Programs 3 and above load nothing, so the name stays at the default INIT.
    const Case cases[] = { { 0, "A2" }, { 1, "A10" }, { 2, "B" }, { 3, "INIT" }, { 4, "INIT" }, { 127, "INIT" } };
    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        // Sent on channel 10, so the change is not limited to channel 1.
        renderMidiBlock(*p, { program(c.program, 10) });
        // The number is recorded even when it is outside the list.
        EXPECT_TRUE(p->pendingProgramChange);
        EXPECT_EQ(p->pendingProgram, c.program);
        // Dispatch clears the request whether or not a file loads.
        p->dispatchDeferredMidi();
        EXPECT_FALSE(p->pendingProgramChange);
        EXPECT_EQ(p->presetsManager.getCurrentPresetName(), c.name) << c.program;
    }
}

TEST_F(ProgramChange, TheListIsFixedWhenTheProcessorIsCreated)
{
    auto p = makeProcessor();
    // This file would sort first, but it is written after the processor built its list, so program
    // 0 still means A2.
    presets.write("0 First.qvnp", presetText("Late", 0.9f), true);
    renderMidiBlock(*p, { program(0) });
    p->dispatchDeferredMidi();
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "A2");

    presets.programFolder().deleteRecursively();
    // A missing folder gives an empty list.
    EXPECT_TRUE(ProgramChangeManager::createProgramList().isEmpty());
}

TEST_F(ProgramChange, TheLastProgramOfABlockWins)
{
    auto p = makeProcessor();
    // Two changes in one block: only the last one, program 0, is applied.
    renderMidiBlock(*p, { program(2), program(0) });
    p->dispatchDeferredMidi();
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "A2");

    // A later block replaces a change that was not applied yet.
    renderMidiBlock(*p, { program(1) });
    renderMidiBlock(*p, { program(2) });
    p->dispatchDeferredMidi();
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "B");
}

TEST_F(ProgramChange, ControllersOfTheSameBlockApplyOnTopOfTheLoadedPreset)
{
    auto p = makeProcessor();
    // Sends controller 21 so that mapLastCCToParameter has a last controller to bind to X of block
    // 0.
    renderMidiBlock(*p, { cc(21, 0) });
    p->ccMapper.mapLastCCToParameter("x_ctl_0");

    renderMidiBlock(*p, { cc(21, 64) });            // before the program change: the preset overrides it
    // The controller follows the change in the same block and sets X to 1.0 at once.
    renderMidiBlock(*p, { program(2), cc(21, 127) });
    EXPECT_EQ(x0(*p), 1.0f) << "heard in the block itself";
    p->dispatchDeferredMidi();
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "B");
    // B's stored X of 0.3 is loaded first, then the controller value 127 is applied again on top
    // of it.
    EXPECT_EQ(x0(*p), 1.0f) << "the program change first, then the controller";

    // Controllers that arrive after the change but before it is loaded also survive it; the
    // controller of an earlier block does not.
    renderMidiBlock(*p, { cc(21, 10) });
    renderMidiBlock(*p, { program(0) });
    renderMidiBlock(*p, { cc(22, 127) });
    p->dispatchDeferredMidi();
    // Controller 21 came a block before the change and controller 22 is unmapped, so A2's stored
    // 0.1 remains.
    EXPECT_FLOAT_EQ(x0(*p), 0.1f);
    renderMidiBlock(*p, { program(1) });
    renderMidiBlock(*p, { cc(21, 127) });
    p->dispatchDeferredMidi();
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "A10");
    // The controller from the block after program 1 replaces A10's stored 0.2.
    EXPECT_EQ(x0(*p), 1.0f);

    // Once applied, the values are not applied again by a later program change.
    renderMidiBlock(*p, { program(2) });
    p->dispatchDeferredMidi();
    // B's stored 0.3 comes through; the earlier controller value is not used again.
    EXPECT_FLOAT_EQ(x0(*p), 0.3f);
}

TEST_F(ProgramChange, WithoutAnEditorTheProgramIsRestoredOnTheMessageThread)
{
    auto p = makeProcessor();
    // A non-default view mode, to show that a plain restore keeps it.
    p->viewModes[3] = 2;
    auto constant = makeConstant(0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent(program(1), 0);
    // Calls processBlock directly, so nothing is dispatched; the constant input leaves state in
    // the DC filter.
    p->processBlock(constant, midi);
    const float dcState = p->dcFilter.x1[0];
    ASSERT_NE(dcState, 0.0f);

    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "INIT") << "nothing is loaded on the audio thread";
    // With no editor, the processor gets the load done on the message thread and clears the flag
    // when it is done.
    EXPECT_TRUE(runMessageLoopUntil([&] { return ! p->pendingProgramChange; }));
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "A10");
    EXPECT_FLOAT_EQ(x0(*p), 0.2f);
    // The restore keeps the filter state, the view mode and the view-mode flag as they were.
    EXPECT_EQ(p->dcFilter.x1[0], dcState) << "a plain restore does not prepare the effects again";
    EXPECT_EQ(p->viewModes[3], 2);
    EXPECT_FALSE(p->viewModesChanged);
}

TEST_F(ProgramChange, WithAnEditorTheEditorLoadsItAsAPreset)
{
    auto p = makeProcessor();
    auto* editor = p->createEditorIfNeeded();
    ASSERT_NE(editor, nullptr);
    p->viewModes[3] = 2;
    auto constant = makeConstant(0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent(program(2), 0);
    p->processBlock(constant, midi);

    // With an editor open, dispatching leaves the request for the editor.
    p->dispatchDeferredMidi();
    EXPECT_TRUE(p->pendingProgramChange) << "left for the editor's timer";
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "INIT");

    // With true, the load behaves as a preset load: view modes reset and flagged, effects prepared
    // again.
    EXPECT_TRUE(p->applyPendingProgramChange(true));
    EXPECT_FALSE(p->pendingProgramChange);
    EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "B");
    EXPECT_EQ(p->viewModes[3], 0);
    EXPECT_TRUE(p->viewModesChanged);
    EXPECT_EQ(p->dcFilter.x1[0], 0.0f) << "a preset load prepares the effects again";
    EXPECT_FALSE(p->applyPendingProgramChange(true)) << "nothing pending";

    // Tells the processor the editor is going before the editor is freed.
    p->editorBeingDeleted(editor);
    delete editor;
}

TEST_F(ProgramChange, AMissingOrBrokenFileChangesNothing)
{
    // The broken file is written before the processor is made, so it is still listed as program 0.
    presets.write("A2.qvnp", "<Quorvane_Saved_Data><PARAM", true); // program 0, broken after listing
    auto p = makeProcessor();
    // Deleted after the list was built, so program 2 still points at it.
    presets.programFolder().getChildFile("B.qvnp").deleteFile(); // program 2 vanished
    // A non-default X shows whether a failed load changed anything.
    setParameter(*p, "x_ctl_0", 0.7f);

    // Program 0 is broken, program 2 is missing, and program 3 maps to the folder.
    for (int number : { 0, 2, 3 })
    {
        renderMidiBlock(*p, { program(number) });
        // A failed load returns false but still clears the request and leaves the processor not
        // suspended.
        EXPECT_FALSE(p->applyPendingProgramChange(false));
        EXPECT_FALSE(p->pendingProgramChange);
        EXPECT_EQ(p->presetsManager.getCurrentPresetName(), "INIT") << number;
        EXPECT_FLOAT_EQ(x0(*p), 0.7f) << number;
        EXPECT_FALSE(p->isSuspended());
    }
}

} // namespace
