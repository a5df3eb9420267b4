/*
 * Drives a real PluginEditor the way a user would and checks what reaches the PluginProcessor. The
 * fixture opens the editor on the desktop for each test. It exposes accessors to the main
 * component, the chain's blocks and meta strips, the processor's parameters and step tables, and a
 * MouseDriver that sends events through the window. Editor edits reach the processor, and
 * processor changes reach the views, only when tick() runs the main component's timer callback. So
 * most tests act, tick, and then compare both sides. Several cases build on state left by earlier
 * cases.
 */
#include "editor/PluginEditor.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace Quorvane;

// The user's view of the chain: mouse events and drag-and-drop sent through the editor's
// window, menu commands picked from the block's own menu, and the processor checked after
// the editor's timer has ticked.

namespace
{
using testing_support::GestureCounter;
using testing_support::MouseDriver;
using testing_support::pumpMessages;
using testing_support::setParameter;

/** What a block move must carry along. */
struct BlockState
{
    // Raw parameter values, declared in the same order as the braced list in stateOf, which fills
    // them positionally.
    float type, bypass, x, y, xDivisions, xSteps, xDirection, xActive, yDivisions, ySteps, yDirection, yActive;
    // Taken from the block's own copy of the steps, not from the processor tables, which the tests
    // check separately.
    std::vector<float> xValues, yValues;
    int viewMode;

    // std::tie compares every field, both step vectors included, with exact float equality, so a
    // move must carry each value unchanged.
    bool operator==(const BlockState& o) const
    {
        return std::tie(type, bypass, x, y, xDivisions, xSteps, xDirection, xActive, yDivisions, ySteps, yDirection,
                        yActive, xValues, yValues, viewMode)
               == std::tie(o.type, o.bypass, o.x, o.y, o.xDivisions, o.xSteps, o.xDirection, o.xActive, o.yDivisions,
                           o.ySteps, o.yDirection, o.yActive, o.xValues, o.yValues, o.viewMode);
    }
};

// Used by gtest to print failing BlockState values; it prints only step 0 of each vector, so both
// vectors must be non-empty.
std::ostream& operator<<(std::ostream& os, const BlockState& s)
{
    return os << "{type " << s.type << " bypass " << s.bypass << " xy " << s.x << "," << s.y << " x seq " << s.xDivisions
              << "/" << s.xSteps << "/" << s.xDirection << "/" << s.xActive << " y seq " << s.yDivisions << "/"
              << s.ySteps << "/" << s.yDirection << "/" << s.yActive << " step0 " << s.xValues[0] << "," << s.yValues[0]
              << " mode " << s.viewMode << "}";
}

struct EditorFixture : ::testing::Test
{
    EditorFixture() { openEditor(); }
    ~EditorFixture() override { closeEditor(); }

    void openEditor()
    {
        // dynamic_cast yields null if createEditor returns some other editor type, and the assert
        // then stops the test's setup.
        editor.reset(dynamic_cast<Quorvane::PluginEditor*>(processor->createEditor()));
        ASSERT_NE(editor, nullptr);
        // A desktop peer lets the mouse driver and drag-and-drop route events through a real
        // window.
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
    }

    // Safe to call twice: a test may close and reopen the editor, and the destructor closes it
    // again. Open menus are dismissed and the processor is told before the editor is destroyed;
    // the pumped messages flush anything the editor posted.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        juce::PopupMenu::dismissAllActiveMenus();
        processor->editorBeingDeleted(editor.get());
        editor.reset();
        pumpMessages(5);
    }

    MainComponent& main() { return editor->getMainComponent(); }
    EffectChainView& chain() { return main().getEffectChain(); }
    EffectBlockComponent& block(int n) { return *chain().blocks[(size_t) n]; }
    EffectBlockMetaComponent& meta(int n) { return *chain().metaComponents[(size_t) n]; }
    // Runs one timer tick synchronously, so each test decides exactly when the editor and
    // processor exchange state.
    void tick() { static_cast<juce::Timer&>(main()).timerCallback(); }

    // Reads the atomic raw (denormalised) value, not the 0..1 host value.
    float value(const juce::String& id) { return processor->parameters.getRawParameterValue(id)->load(); }
    juce::AudioProcessorParameter& parameter(const juce::String& id) { return *processor->parameters.getParameter(id); }
    float xTable(int n, int k) { return processor->xSequenceData[(size_t) n][(size_t) k].load(); }
    float yTable(int n, int k) { return processor->ySequenceData[(size_t) n][(size_t) k].load(); }

    /** Shows a block's view by clicking its tab, then lets the editor catch up. */
    void showView(int n, int mode)
    {
        // Tab buttons are indexed by view mode; the tests use mode 1 for the X sequencer view and
        // mode 2 for the Y view.
        auto& tab = *meta(n).tabButtons[(size_t) mode];
        mouse.click(tab, tab.getLocalBounds().getCentre());
        tick();
    }

    /** Picks an entry of a block's context menu, given as "SUBMENU/ENTRY" or "ENTRY". */
    void chooseMenuItem(int n, const juce::String& path)
    {
        // The entry actions are called directly, without showing the menu. "PASTE/ALL SETTINGS"
        // splits into submenu "PASTE" and entry "ALL SETTINGS". For "COPY SETTINGS" the entry is
        // empty, and the whole path is matched against top-level items. Only one level of submenu
        // is searched, and both loops stop at the first match.
        auto menu = block(n).createContextMenu();
        const auto submenu = path.upToFirstOccurrenceOf("/", false, false);
        const auto entry = path.fromFirstOccurrenceOf("/", false, false);
        bool found = false;
        for (juce::PopupMenu::MenuItemIterator top(menu); top.next() && ! found;)
        {
            auto& item = top.getItem();
            if (entry.isEmpty() && item.text == path)
            {
                item.action();
                found = true;
            }
            else if (item.subMenu != nullptr && item.text == submenu)
            {
                for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next() && ! found;)
                    if (sub.getItem().text == entry)
                    {
                        sub.getItem().action();
                        found = true;
                    }
            }
        }
        // In a helper, ASSERT returns only from the helper, so the test goes on and reports the
        // missing path.
        ASSERT_TRUE(found) << path;
        block(n).deliverPendingCommands(); // menu commands arrive through the message queue
    }

    // Maps a 0..1 value to a pixel inside the step's bar, measured up from the bottom. With a bar
    // whose bottom is 300 and height is 100, value 0.25 gives y 275 at the bar's centre x.
    juce::Point<int> stepPoint(int n, int step, float value)
    {
        const auto r = block(n).getStepBounds(step);
        return { r.getCentreX(), r.getBottom() - juce::roundToInt(value * (float) r.getHeight()) };
    }

    // Parameters come from the processor, while the steps and view mode come from block n.
    BlockState stateOf(int n)
    {
        const auto i = (size_t) n;
        const auto& p = *processor;
        return { value(p.slotIDs[i].type),       value(p.slotIDs[i].bypass),         value(p.slotIDs[i].x),
                 value(p.slotIDs[i].y),     value(p.slotIDs[i].xSequence.divisions),  value(p.slotIDs[i].xSequence.steps),
                 value(p.slotIDs[i].xSequence.direction), value(p.slotIDs[i].xSequence.active),    value(p.slotIDs[i].ySequence.divisions),
                 value(p.slotIDs[i].ySequence.steps),    value(p.slotIDs[i].ySequence.direction),  value(p.slotIDs[i].ySequence.active),
                 block(n).xSteps,             block(n).ySteps,               block(n).viewMode };
    }

    /** Gives every block its own effect, switches, pad, sequencer settings, steps and view. */
    void makeBlocksDistinct()
    {
        auto& p = *processor;
        for (int n = 0; n < 6; ++n)
        {
            const auto i = (size_t) n;
            // Every slot gets different values, so after a move each slot shows which old slot it
            // came from. Slot 2, for example, gets type 8, bypass 0, pad 0.3/0.7 and X sequence
            // 4/7/2/off. Its X steps are 0.20 + 0.01k.
            setParameter(p, p.slotIDs[i].type, (float) (n * 3 + 2));
            setParameter(p, p.slotIDs[i].bypass, (float) (n % 2));
            setParameter(p, p.slotIDs[i].x, 0.1f * (float) (n + 1));
            setParameter(p, p.slotIDs[i].y, 0.9f - 0.1f * (float) n);
            setParameter(p, p.slotIDs[i].xSequence.divisions, (float) (n + 2));
            setParameter(p, p.slotIDs[i].xSequence.steps, (float) (n + 5));
            setParameter(p, p.slotIDs[i].xSequence.direction, (float) (n % 3));
            setParameter(p, p.slotIDs[i].xSequence.active, n % 3 == 0 ? 1.0f : 0.0f);
            setParameter(p, p.slotIDs[i].ySequence.divisions, (float) (12 - n));
            setParameter(p, p.slotIDs[i].ySequence.steps, (float) (10 + n));
            setParameter(p, p.slotIDs[i].ySequence.direction, (float) ((n + 1) % 3));
            setParameter(p, p.slotIDs[i].ySequence.active, n % 2 == 0 ? 1.0f : 0.0f);
            for (size_t k = 0; k < 16; ++k)
            {
                // The tables are written directly, bypassing the editor; the two flags below make
                // the next tick copy them and the view modes into the blocks.
                p.xSequenceData[i][k] = 0.01f * (float) (10 * n + (int) k);
                p.ySequenceData[i][k] = 1.0f - 0.01f * (float) (10 * n + (int) k);
            }
            p.viewModes[n] = n % 3;
        }
        p.sequencesChanged = true;
        p.viewModesChanged = true;
        tick();
    }

    // Members initialise in declaration order, so the processor exists before the constructor's
    // openEditor runs.
    std::unique_ptr<Quorvane::PluginProcessor> processor = testing_support::makePreparedProcessor(44100.0, 512);
    std::unique_ptr<Quorvane::PluginEditor> editor;
    MouseDriver mouse;
};

//==============================================================================
TEST_F(EditorFixture, PadReachesItsEdgesWithoutTheCursorInset)
{
    auto& pad = block(1);
    const int w = pad.getWidth();
    // The expected values below assume this width, with 159 pixels spanning the pad's 0..1 range.
    ASSERT_EQ(w, 163);

    struct Case
    {
        juce::Point<int> press;
        float x, y;
    };
    // x is press.x / 159 and y is 1 - press.y / 159. The last press at x 161 gives 161/159, about
    // 1.013, which the parameter clamps to 1.
    const Case cases[] = {
        { { 0, 0 }, 0.0f, 1.0f },         // the block's top-left corner
        { { w - 4, w - 4 }, 1.0f, 0.0f }, // four pixels in from the bottom-right corner
        { { w - 2, 40 }, 1.0f, 1.0f - 40.0f / 159.0f },
    };
    for (const auto& c : cases)
    {
        mouse.click(pad, c.press);
        EXPECT_NEAR(value("x_ctl_1"), c.x, 0.001f) << c.press.toString();
        EXPECT_NEAR(value("y_ctl_1"), c.y, 0.001f) << c.press.toString();
    }
    // Past the pad's edge the block keeps the raw value; the parameter and the cursor clamp.
    EXPECT_GT(pad.x, 1.0f);
}

// Press begins one gesture per axis, each drag only changes values, and release ends both. At
// (100, 60) x is 100/159, about 0.629, and y is 1 - 60/159, about 0.623.
TEST_F(EditorFixture, PadDragIsOneHostGesturePerAxis)
{
    GestureCounter x(parameter("x_ctl_2")), y(parameter("y_ctl_2"));
    auto& pad = block(2);
    mouse.press(pad, { 20, 140 });
    EXPECT_EQ(x.begins, 1);
    EXPECT_EQ(x.ends, 0);
    mouse.drag(pad, { 60, 100 });
    mouse.drag(pad, { 100, 60 });
    EXPECT_NEAR(value("x_ctl_2"), 100.0f / 159.0f, 0.001f);
    EXPECT_NEAR(value("y_ctl_2"), 1.0f - 60.0f / 159.0f, 0.001f);
    mouse.release(pad, { 100, 60 });
    EXPECT_EQ(x.begins, 1);
    EXPECT_EQ(x.ends, 1);
    EXPECT_EQ(y.begins, 1);
    EXPECT_EQ(y.ends, 1);
    EXPECT_GE(x.changes, 2);

    // The block follows parameter changes made elsewhere.
    setParameter(*processor, "x_ctl_2", 0.25f);
    // Checked with no tick, so the block picks up outside parameter changes on its own.
    EXPECT_FLOAT_EQ(pad.x, 0.25f);
}

TEST_F(EditorFixture, StepsAreDrawnOnlyByDragsThatStartOnTheSteps)
{
    // Mode 1 shows the X sequencer, so its knobs are visible and the Y knobs hidden.
    showView(2, 1);
    auto& seq = block(2);
    ASSERT_EQ(seq.viewMode, 1);
    EXPECT_TRUE(seq.xSequencerControls.knobs[0]->isVisible());
    EXPECT_FALSE(seq.ySequencerControls.knobs[0]->isVisible());

    // From inside: the value follows the mouse and clamps once it leaves the area.
    mouse.press(seq, stepPoint(2, 3, 0.5f));
    mouse.drag(seq, stepPoint(2, 3, 0.25f));
    // The 0.02 tolerance absorbs rounding of the value to a whole pixel in stepPoint.
    EXPECT_NEAR(seq.xSteps[3], 0.25f, 0.02f);
    // Leaving the step area above sets 1.0 and below sets 0.0, while the step under the mouse
    // still changes.
    mouse.drag(seq, { stepPoint(2, 5, 0.0f).x, seq.getStepArea().getY() - 30 });
    EXPECT_FLOAT_EQ(seq.xSteps[5], 1.0f);
    mouse.drag(seq, { stepPoint(2, 6, 0.0f).x, seq.getStepArea().getBottom() + 40 });
    EXPECT_FLOAT_EQ(seq.xSteps[6], 0.0f);
    mouse.release(seq, { stepPoint(2, 6, 0.0f).x, seq.getStepArea().getBottom() + 40 });

    tick();
    EXPECT_NEAR(xTable(2, 3), 0.25f, 0.02f);
    EXPECT_FLOAT_EQ(xTable(2, 5), 1.0f);
    // Only the X table of slot 2 was written; its Y table is still 0.
    EXPECT_FLOAT_EQ(yTable(2, 5), 0.0f);

    // From above the area: nothing changes even when the drag moves onto the steps.
    const auto before = seq.xSteps;
    // y 2 lies above the step area, so this drag never starts drawing, even after it moves over
    // steps 8 and 9.
    mouse.press(seq, { stepPoint(2, 8, 0.0f).x, 2 });
    mouse.drag(seq, stepPoint(2, 8, 0.7f));
    mouse.drag(seq, stepPoint(2, 9, 0.7f));
    mouse.release(seq, { stepPoint(2, 9, 0.7f).x, 2 });
    EXPECT_EQ(seq.xSteps, before);
}

TEST_F(EditorFixture, AClickSetsOneStepAndSharedEdgesGoLeft)
{
    showView(0, 2);
    auto& seq = block(0);
    const auto r3 = seq.getStepBounds(3);
    const int top = seq.getStepArea().getY();

    struct Case
    {
        int x;
        int changedStep; // -1: none
    };
    // A click at the top of the step area sets exactly one step to 1.0. Both the bar's left x and
    // its getRight() hit step 3, one pixel further is a gap, and step 4 starts at its own left x.
    const Case cases[] = {
        { r3.getX(), 3 },
        { r3.getRight(), 3 },    // the right end belongs to the step
        { r3.getRight() + 1, -1 }, // the gap between bars
        { seq.getStepBounds(4).getX(), 4 },
    };
    for (const auto& c : cases)
    {
        // Each case starts from all-zero Y steps so that only its click is seen.
        std::fill(seq.ySteps.begin(), seq.ySteps.end(), 0.0f);
        mouse.click(seq, { c.x, top });
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(seq.ySteps[(size_t) k], k == c.changedStep ? 1.0f : 0.0f) << "x " << c.x << " step " << k;
    }
    // In the Y view (mode 2), clicks never touch the X steps.
    EXPECT_EQ(seq.xSteps, std::vector<float>(16, 0.0f));
}

TEST_F(EditorFixture, RightClickInASequenceOpensTheMenuAndEditsNothing)
{
    showView(4, 1);
    auto& seq = block(4);
    // A right press opens the block's menu instead of drawing a step.
    mouse.press(seq, stepPoint(4, 6, 0.8f), MouseDriver::rightButton());
    EXPECT_TRUE(seq.isMenuShown());
    mouse.release(seq, stepPoint(4, 6, 0.8f));
    // The block no longer reports the menu after release, but a popup is still active, which
    // dismissAllActiveMenus confirms by returning true.
    EXPECT_FALSE(seq.isMenuShown());
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ(seq.xSteps, std::vector<float>(16, 0.0f));
    tick();
    EXPECT_EQ(xTable(4, 6), 0.0f);
}

TEST_F(EditorFixture, DroppingATileSetsTheTypeAsOneGesture)
{
    GestureCounter type(parameter("fx_type_ctl_3"));
    auto& picker = main().getEffectPicker();
    auto& verb = *picker.findMiniature(15);
    auto& target = block(3);
    const auto centre = target.getLocalBounds().getCentre();

    // The drag starts on the picker's tile for effect 15 and moves over block 3 twice before
    // release, so the target sees a hover while drag-and-drop is active.
    mouse.press(verb, verb.getLocalBounds().getCentre());
    mouse.drag(target, centre + juce::Point<int>(0, 5));
    mouse.drag(target, centre);
    ASSERT_TRUE(editor->isDragAndDropActive());
    juce::SharedResourcePointer<EffectsUIData> metadata;
    const auto verbColour = metadata->colourOf(15);
    EXPECT_TRUE(target.isDragOver());
    // While hovering, the target shows the dragged effect's colour taken from the shared effect
    // metadata.
    EXPECT_EQ(target.getDragColour(), verbColour);
    mouse.release(target, centre);

    EXPECT_FALSE(target.isDragOver());
    EXPECT_FLOAT_EQ(value("fx_type_ctl_3"), 15.0f);
    EXPECT_EQ(type.begins, 1);
    EXPECT_EQ(type.ends, 1);
    // The drop changes only slot 3; the neighbouring slot's type stays 0.
    EXPECT_EQ(value("fx_type_ctl_2"), 0.0f);

    // The name label and colours follow the new type only after a tick.
    EXPECT_NE(meta(3).nameLabel.getText(), "VERB");
    tick();
    EXPECT_EQ(meta(3).nameLabel.getText(), "VERB");
    EXPECT_EQ(target.blockColour, verbColour);
    EXPECT_EQ(meta(3).nameLabel.findColour(juce::Label::backgroundColourId), verbColour);
    EXPECT_EQ(meta(0).nameLabel.getText(), "THRU");
}

TEST_F(EditorFixture, MovingABlockRemovesAndInserts)
{
    struct Case
    {
        int source, destination;
        // Entry n is the old slot now found in new slot n. Moving 0 to 5 takes 0 out, shifts 1..5
        // left and puts 0 last. Moving 4 to 1 inserts 4 at 1 and shifts 1..3 right.
        std::array<int, 6> expected; // old slot found in each new slot
    };
    const Case cases[] = {
        { 0, 5, { 1, 2, 3, 4, 5, 0 } },
        { 4, 1, { 0, 4, 1, 2, 3, 5 } },
    };
    // A left drag with the command modifier moves whole slots instead of editing the pad.
    const auto slotDrag = MouseDriver::leftButton().withFlags(juce::ModifierKeys::commandModifier);

    for (const auto& c : cases)
    {
        makeBlocksDistinct();
        std::vector<BlockState> before;
        for (int n = 0; n < 6; ++n)
            before.push_back(stateOf(n));

        auto& source = block(c.source);
        auto& destination = block(c.destination);
        // The press uses the source block's coordinates and the drags use the destination's; the
        // drop lands at the destination's (80, 80).
        mouse.press(source, { 80, 80 }, slotDrag);
        mouse.drag(destination, { 70, 90 });
        mouse.drag(destination, { 80, 80 });
        ASSERT_TRUE(editor->isDragAndDropActive());
        mouse.release(destination, { 80, 80 });
        tick();

        for (int n = 0; n < 6; ++n)
        {
            EXPECT_EQ(stateOf(n), before[(size_t) c.expected[(size_t) n]]) << "move " << c.source << " to "
                                                                           << c.destination << ", slot " << n;
            // View modes and both step tables must travel with the slot, in the processor as well
            // as in the views.
            EXPECT_EQ(processor->viewModes[n], block(n).viewMode);
            EXPECT_EQ(xTable(n, 7), before[(size_t) c.expected[(size_t) n]].xValues[7]);
            EXPECT_EQ(yTable(n, 15), before[(size_t) c.expected[(size_t) n]].yValues[15]);
        }
    }

    // A command-click without a drag moves nothing.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([this] { return ! editor->isDragAndDropActive(); }));
    const auto unmoved = stateOf(2);
    mouse.press(block(2), { 80, 80 }, slotDrag);
    // A command press only arms a slot drag; without movement, release disarms it and nothing
    // starts.
    EXPECT_TRUE(block(2).isSlotDragArmed());
    mouse.release(block(2), { 80, 80 });
    EXPECT_FALSE(block(2).isSlotDragArmed());
    EXPECT_FALSE(editor->isDragAndDropActive());
    EXPECT_EQ(stateOf(2), unmoved);
}

TEST_F(EditorFixture, PasteBeforeAnyCopyAppliesTheFreshClipboard)
{
    makeBlocksDistinct();
    const auto before = stateOf(2);
    // No copy has been made, so the paste applies whatever the clipboard holds from the start.
    chooseMenuItem(2, "PASTE/ALL SETTINGS");

    const auto after = stateOf(2);
    EXPECT_EQ(after.type, 0.0f);
    EXPECT_EQ(after.bypass, 0.0f);
    EXPECT_EQ(after.x, 0.0f);
    EXPECT_EQ(after.y, 0.0f);
    // Normalised 0 maps to divisions 1 and length 2, and both active switches end up 1. ALL
    // SETTINGS leaves the step values untouched but resets the view to 0.
    EXPECT_EQ(after.xDivisions, 1.0f); // normalised 0 of each sequencer parameter
    EXPECT_EQ(after.xSteps, 2.0f);
    EXPECT_EQ(after.xDirection, 0.0f);
    EXPECT_EQ(after.yDivisions, 1.0f);
    EXPECT_EQ(after.yActive, 1.0f);
    EXPECT_EQ(after.xActive, 1.0f);
    EXPECT_EQ(after.xValues, before.xValues);
    EXPECT_EQ(after.yValues, before.yValues);
    EXPECT_EQ(after.viewMode, 0);
}

TEST_F(EditorFixture, PastingTheXSequenceTouchesOnlyTheXSequence)
{
    makeBlocksDistinct();
    const auto source = stateOf(1);
    const auto before = stateOf(4);
    // Slot 1 carries X sequence 3/6/1/off and X steps 0.10 + 0.01k, all distinct from slot 4's.
    chooseMenuItem(1, "COPY SETTINGS");
    chooseMenuItem(4, "PASTE/X SEQUENCE");

    auto expected = before;
    expected.xDivisions = source.xDivisions;
    expected.xSteps = source.xSteps;
    expected.xDirection = source.xDirection;
    expected.xActive = source.xActive;
    expected.xValues = source.xValues;
    EXPECT_EQ(stateOf(4), expected);
    tick();
    // The pasted steps reach the processor's X table on the tick, and the Y table keeps slot 4's
    // old values.
    EXPECT_EQ(xTable(4, 9), source.xValues[9]);
    EXPECT_EQ(yTable(4, 9), before.yValues[9]);

    // All sequences: both axes, nothing else.
    chooseMenuItem(5, "PASTE/ALL SEQUENCES");
    const auto all = stateOf(5);
    EXPECT_EQ(all.ySteps, source.ySteps);
    EXPECT_EQ(all.yValues, source.yValues);
    EXPECT_EQ(all.xValues, source.xValues);
    EXPECT_NE(all.type, source.type);
    EXPECT_NE(all.x, source.x);
}

TEST_F(EditorFixture, MidiLearnFromTheBlockMenuMapsTheLastMovedController)
{
    // Sends one controller message on channel 1 at sample 0 through a block of silence.
    const auto renderController = [this](int controller, int value) {
        auto audio = testing_support::makeSilence(512);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
        processor->processBlock(audio, midi);
    };

    renderController(21, 64); // moved before any mapping: only remembered

    struct Step
    {
        const char* menuItem;
        int value;
        float x, y;
    };
    // Each step chooses a menu item and then sends controller 21 with the given value. Mapping to
    // X and then Y makes one controller drive both axes. After each mapping is cleared, that axis
    // keeps its last value: x stays 0 while y follows 127.
    const Step steps[] = {
        { "MIDI/MAP LAST MOVED CC TO X", 127, 1.0f, 0.0f },
        { "MIDI/MAP LAST MOVED CC TO Y", 0, 0.0f, 0.0f },  // one controller, both axes
        { "MIDI/CLEAR X CC MAPPING", 127, 0.0f, 1.0f },
        { "MIDI/CLEAR Y CC MAPPING", 0, 0.0f, 1.0f },
    };
    for (const auto& step : steps)
    {
        chooseMenuItem(2, step.menuItem);
        renderController(21, step.value);
        EXPECT_FLOAT_EQ(value("x_ctl_2"), step.x) << step.menuItem;
        EXPECT_FLOAT_EQ(value("y_ctl_2"), step.y) << step.menuItem;
    }
    // Mappings made on slot 2 leave slot 1's pad at 0.
    EXPECT_FLOAT_EQ(value("x_ctl_1"), 0.0f);
}

TEST_F(EditorFixture, ClipboardAndViewModesOutliveTheEditor)
{
    setParameter(*processor, "fx_type_ctl_1", 5.0f);
    tick();
    chooseMenuItem(1, "COPY SETTINGS");
    showView(4, 2);
    EXPECT_EQ(processor->viewModes[4], 2);

    closeEditor();
    openEditor();

    // The reopened editor reads view modes from the processor when it is built, before any tick.
    // The meta strip follows only after the tick.
    EXPECT_EQ(block(4).viewMode, 2);
    EXPECT_EQ(block(0).viewMode, 0);
    tick();
    EXPECT_EQ(meta(4).viewMode, 2);
    EXPECT_TRUE(block(4).ySequencerControls.randomButton.isVisible());

    // The clipboard survived the editor: slot 1's type 5 pastes into slot 3.
    chooseMenuItem(3, "PASTE/ALL SETTINGS");
    EXPECT_FLOAT_EQ(value("fx_type_ctl_3"), 5.0f);
}

TEST_F(EditorFixture, StepsTravelBothWaysWithinOneTick)
{
    showView(1, 1);
    mouse.click(block(1), stepPoint(1, 0, 0.5f));
    // The clicked step value is 0.5, but the table stays 0 until the tick sends it.
    EXPECT_EQ(xTable(1, 0), 0.0f); // not before the tick
    tick();
    EXPECT_NEAR(xTable(1, 0), 0.5f, 0.02f);

    // The randomize button of the Y view changes that block's Y steps only.
    showView(1, 2);
    auto& rnd = block(1).ySequencerControls.randomButton;
    mouse.click(rnd, rnd.getLocalBounds().getCentre());
    tick();
    // The sum only proves the randomised steps are not all zero. The loop checks that the table
    // matches the view and that slots 0 and 2 stay zero.
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k)
    {
        sum += yTable(1, k);
        EXPECT_EQ(yTable(1, k), block(1).ySteps[(size_t) k]);
        EXPECT_EQ(yTable(0, k), 0.0f);
        EXPECT_EQ(yTable(2, k), 0.0f);
    }
    EXPECT_GT(sum, 0.0f);
    EXPECT_NEAR(xTable(1, 0), 0.5f, 0.02f);

    // A restored state replaces the views' steps, even edits not yet sent.
    Quorvane::PluginProcessor other;
    for (size_t k = 0; k < 16; ++k)
    {
        other.xSequenceData[1][k] = 0.75f;
        other.ySequenceData[5][k] = 0.125f;
    }
    juce::MemoryBlock state;
    other.getStateInformation(state);

    showView(1, 1);
    // This click on step 2 is still unsent when the state is restored, and the tick replaces it
    // with the restored 0.75 in both the view and the table.
    mouse.click(block(1), stepPoint(1, 2, 0.3f));
    processor->setStateInformation(state.getData(), (int) state.getSize());
    tick();
    EXPECT_EQ(block(1).xSteps, std::vector<float>(16, 0.75f));
    EXPECT_EQ(block(5).ySteps, std::vector<float>(16, 0.125f));
    EXPECT_EQ(xTable(1, 2), 0.75f);
}
} // namespace

TEST_F(EditorFixture, ClickingTheEffectNameBypassesTheSlotAndGreysTheName)
{
    setParameter(*processor, "fx_type_ctl_3", 9.0f);
    tick();
    auto& name = meta(3).nameLabel;
    const auto effectColour = block(3).blockColour;
    const auto grey = juce::Colours::white.withMultipliedBrightness(0.8f);
    ASSERT_EQ(name.findColour(juce::Label::backgroundColourId), effectColour);

    // Each click toggles bypass_3: the first sets 1 and greys the label, the second restores 0 and
    // the effect's colour. The text stays the effect's name.
    for (const bool bypassed : { true, false })
    {
        mouse.click(name, name.getLocalBounds().getCentre());
        tick();
        EXPECT_EQ(value("bypass_3"), bypassed ? 1.0f : 0.0f);
        EXPECT_EQ(name.findColour(juce::Label::backgroundColourId), bypassed ? grey : effectColour);
        EXPECT_EQ(name.getText(), "LPF");
    }
    EXPECT_EQ(value("bypass_2"), 0.0f);
}

namespace
{
/** Counts a component's repaint requests, which JUCE hands to the component's cached image
    (and on to its parent's). */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    // Both invalidate overrides count the request and return true; paint draws nothing.
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int count = 0;
};
} // namespace

TEST_F(EditorFixture, TicksRepaintOnlyTheSlotsWhoseShownStateChanged)
{
    // Settles any pending changes before the counters are installed, so the first case starts
    // quiet.
    tick();
    std::vector<RepaintCounter*> blocks, strips;
    for (int n = 0; n < 6; ++n)
    {
        // The component owns the cached image and deletes it with itself; the vectors keep
        // non-owning pointers for reading the counts.
        blocks.push_back(new RepaintCounter);
        block(n).setCachedComponentImage(blocks.back());
        strips.push_back(new RepaintCounter);
        meta(n).setCachedComponentImage(strips.back());
    }

    auto& p = *processor;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int block, strip; // the one block and the one strip that repaint, -1 for none
    };
    // Cases run in order on shared state. The played step only repaints slot 2 because the case
    // before it switched slot 2's sequencer on. Slot 0 is in the Y view after "a view", so its Y
    // length repaints it and its X length does not.
    const Case cases[] = {
        { "nothing", [] {}, -1, -1 },
        { "audio playing with every sequencer off",
          [&] {
              juce::AudioBuffer<float> audio(2, 8192);
              audio.clear();
              testing_support::renderInBlocks(p, audio, 512);
          },
          -1, -1 },
        { "the played step of a sequencer that is off",
          [&] { for (auto& s : p.xCurrentSteps) s = 7; }, -1, -1 },
        { "a sequencer switched on", [&] { setParameter(p, "x_seq_active_2", 1.0f); }, 2, 2 },
        { "the played step of a sequencer that is on", [&] { p.xCurrentSteps[2] = 3; }, 2, -1 },
        { "an effect", [&] { setParameter(p, "fx_type_ctl_4", 15.0f); }, 4, 4 },
        { "a bypass", [&] { setParameter(p, "bypass_1", 1.0f); }, -1, 1 },
        { "a pad", [&] { setParameter(p, "y_ctl_5", 0.5f); }, 5, -1 },
        { "a view", [&] { p.viewModes[0] = 2; p.viewModesChanged = true; }, 0, 0 },
        { "a length shown", [&] { setParameter(p, "y_seq_steps_0", 5.0f); }, 0, -1 },
        { "a length not shown", [&] { setParameter(p, "x_seq_steps_0", 5.0f); }, -1, -1 },
    };

    // Counts are reset before every case, and each case expects at most one block and one strip to
    // repaint.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (auto* counter : blocks)
            counter->count = 0;
        for (auto* counter : strips)
            counter->count = 0;
        c.change();
        pumpMessages(); // parameter listeners may answer asynchronously
        tick();
        for (int n = 0; n < 6; ++n)
        {
            EXPECT_EQ(blocks[(size_t) n]->count > 0, n == c.block) << "block " << n;
            EXPECT_EQ(strips[(size_t) n]->count > 0, n == c.strip) << "strip " << n;
        }
    }
}
