/*
 * Tests EffectBlockComponent on its own. It checks the block's geometry at design width and at
 * tiny widths, how sequence bars, the pad cursor and the sequencer line are drawn, the drag-over
 * frame, and the context menu's deferred commands. Further fixtures cover
 * EffectBlockMetaComponent's tabs and switches and EffectChainView's six-column layout. Drawing
 * tests set the block's public fields directly and read pixels from a fresh snapshot of the
 * block's own painting. EventRecorder logs each listener callback as a string, so order and axis
 * can be compared as one StringArray.
 */
#include "editor/views/EffectBlockComponent.h"
#include "editor/views/EffectChainView.h"
#include "helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Quorvane;

// The block on its own: layout, drawing rules and the context menu. Mouse handling is
// exercised through the whole editor in EditorInteractionTest.cpp.

namespace
{
using Rect = juce::Rectangle<int>;

// One of six equal columns in the 980-wide chain: 980/6 rounds down to 163, leaving 2 pixels
// unused.
constexpr int designWidth = 163;

using testing_support::near;

/** Every event a block reports, by name and axis, in order. */
struct EventRecorder : EffectBlockComponent::Listener
{
    // Registers in the constructor and unregisters in the destructor. Tests create it as a local,
    // so it is destroyed before the fixture's block.
    explicit EventRecorder(EffectBlockComponent& b) : block(b) { block.addListener(this); }
    ~EventRecorder() override { block.removeListener(this); }

    void padPressed() override { heard.add("padPressed"); }
    void padDragged() override { heard.add("padDragged"); }
    void padReleased() override { heard.add("padReleased"); }
    void itemDropped() override { heard.add("itemDropped"); }
    void sequenceEdited(int axis) override { heard.add("sequenceEdited " + juce::String(axis)); }
    void mapLastCC(int axis) override { heard.add("mapLastCC " + juce::String(axis)); }
    void clearCCMapping(int axis) override { heard.add("clearCCMapping " + juce::String(axis)); }
    void copySettings() override { heard.add("copySettings"); }
    void pasteAllSettings() override { heard.add("pasteAllSettings"); }
    void pasteAllSequences() override { heard.add("pasteAllSequences"); }
    void pasteSequence(int axis) override { heard.add("pasteSequence " + juce::String(axis)); }

    EffectBlockComponent& block;
    juce::StringArray heard;
};

// Members are built in declaration order, so the scheme and metadata exist before the block is
// constructed and are destroyed after it.
struct BlockFixture : ::testing::Test
{
    BlockFixture() { block.setSize(designWidth, designWidth); }

    // Takes a new snapshot on every call, so field changes show without waiting for a repaint.
    // Children are excluded (includeChildren false), so only the block's own paint is sampled, not
    // its labels or knobs.
    juce::Colour pixel(int x, int y)
    {
        return block.createComponentSnapshot(block.getLocalBounds(), false).getPixelAt(x, y);
    }

    juce::SharedResourcePointer<Quorvane::ColourScheme> scheme;
    juce::SharedResourcePointer<EffectsUIData> metadata;
    EffectBlockComponent block;
};

// At width 163 the pad is inset by 2 (159 square), the XY area by 10 (143) and the step area
// starts at (4, 4). Step columns are 7 wide at a 9-pixel pitch: step 0 at x 10 and step 15 at 10 +
// 15*9 = 145.
TEST_F(BlockFixture, LayoutAtDesignWidth)
{
    auto& x = block.xSequencerControls;
    auto& y = block.ySequencerControls;
    const std::pair<Rect, Rect> cases[] = {
        { block.getPadBounds(), { 2, 2, 159, 159 } },
        { block.getXYArea().toNearestInt(), { 10, 10, 143, 143 } },
        { block.getStepArea(), { 4, 4, 155, 77 } },
        { block.getStepBounds(0), { 10, 4, 7, 77 } },
        { block.getStepBounds(15), { 145, 4, 7, 77 } },
        { block.getLeftControlsArea(), { 6, 87, 73, 46 } },
        { block.getRightControlsArea(), { 83, 87, 74, 46 } },
        { x.nameLabels[0]->getBounds(), { 6, 87, 73, 16 } },
        { x.valueLabels[0]->getBounds(), { 6, 103, 36, 30 } },
        { x.knobs[0]->getBounds(), { 44, 105, 32, 26 } },
        { x.directionButton.getBounds(), { 6, 137, 73, 20 } },
        { x.nameLabels[1]->getBounds(), { 83, 87, 74, 16 } },
        { x.valueLabels[1]->getBounds(), { 83, 103, 37, 30 } },
        { x.knobs[1]->getBounds(), { 122, 105, 33, 26 } },
        { x.randomButton.getBounds(), { 83, 137, 74, 20 } },
        // Both axes share the same places; only one set is ever visible.
        { y.knobs[1]->getBounds(), { 122, 105, 33, 26 } },
        { y.randomButton.getBounds(), { 83, 137, 74, 20 } },
    };
    // The index stands in for a name in failure messages, since the pairs carry none.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;

    EXPECT_EQ(x.nameLabels[0]->getText(), "RATE");
    EXPECT_EQ(x.nameLabels[1]->getText(), "LENGTH");
    EXPECT_EQ(x.randomButton.getButtonText(), "RND");
    EXPECT_FALSE(x.knobs[0]->isVisible());
}

// Sizes are clamped to zero while the offsets stay fixed. For example, at width 12 the pad is 12 -
// 4 = 8 square, but the XY area would be 12 - 20 = -8 and becomes 0x0 at (10, 10). At width 30 the
// XY area is 30 - 20 = 10 square.
TEST_F(BlockFixture, TinyBlocksCollapseWithoutNegativeSizes)
{
    // Below 5 pixels there is no pad; the steps and controls shrink to nothing, in place.
    struct Case
    {
        int width;
        Rect pad, xy, steps, step0, leftArea, value0, knob0, direction;
    };
    const Case cases[] = {
        { 0, {}, { 8, 8, 0, 0 }, { 4, 4, 0, 0 }, { 5, 4, 0, 0 }, { 6, 10, 0, 0 }, { 6, 26, 0, 0 }, { 8, 28, 0, 0 },
          { 6, 0, 0, 20 } },
        { 4, {}, { 8, 8, 0, 0 }, { 4, 4, 0, 0 }, { 5, 4, 0, 0 }, { 6, 10, 0, 0 }, { 6, 26, 0, 0 }, { 8, 28, 0, 0 },
          { 6, 0, 0, 20 } },
        { 12, { 2, 2, 8, 8 }, { 10, 10, 0, 0 }, { 4, 4, 4, 2 }, { 7, 4, 0, 2 }, { 6, 12, 0, 0 }, { 6, 28, 0, 0 },
          { 8, 30, 0, 0 }, { 6, 2, 0, 20 } },
        { 30, { 2, 2, 26, 26 }, { 10, 10, 10, 10 }, { 4, 4, 22, 11 }, { 8, 4, 0, 11 }, { 6, 21, 7, 0 },
          { 6, 37, 3, 0 }, { 11, 39, 0, 0 }, { 6, 13, 7, 20 } },
    };
    auto& x = block.xSequencerControls;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        // Blocks are kept square here, so one number sets both dimensions.
        block.setSize(c.width, c.width);
        EXPECT_EQ(block.getPadBounds(), c.pad);
        EXPECT_EQ(block.getXYArea().toNearestInt(), c.xy);
        EXPECT_EQ(block.getStepArea(), c.steps);
        EXPECT_EQ(block.getStepBounds(0), c.step0);
        EXPECT_EQ(block.getLeftControlsArea(), c.leftArea);
        EXPECT_EQ(x.valueLabels[0]->getBounds(), c.value0);
        EXPECT_EQ(x.knobs[0]->getBounds(), c.knob0);
        EXPECT_EQ(x.directionButton.getBounds(), c.direction);
    }
}

// With 4 steps in use and the sequence running, steps 0 and 4 draw at full brightness and steps 1
// and 5 at half. Step 2 is the played step and overlays playedStep on the half-bright colour.
// Steps past the count use idleStep grey. Bars are sampled 2 pixels above the step bottom, so even
// a short bar is hit.
TEST_F(BlockFixture, SequenceBarsShowCountBeatAndPlayedStep)
{
    const auto colour = juce::Colour(0xffee6c4d);
    block.blockColour = colour;
    block.viewMode = 1;
    block.xActive = true;
    block.xStepCount = 4;
    block.xPosition = 2;
    std::fill(block.xSteps.begin(), block.xSteps.end(), 1.0f);
    block.xSteps[3] = 0.5f;

    const auto barPixel = [this](int step) {
        const auto r = block.getStepBounds(step);
        return pixel(r.getCentreX(), r.getBottom() - 2);
    };
    const auto grey = (*scheme)[Quorvane::ColourScheme::idleStep];
    // Blending can differ by rounding, so this colour is compared with near rather than equality.
    const auto highlight = colour.withMultipliedBrightness(0.5f).overlaidWith((*scheme)[Quorvane::ColourScheme::playedStep]);

    EXPECT_EQ(barPixel(0), colour);                                   // on the beat, in use
    EXPECT_EQ(barPixel(1), colour.withMultipliedBrightness(0.5f));    // off the beat, in use
    EXPECT_TRUE(near(barPixel(2), highlight));                        // the played step
    EXPECT_EQ(barPixel(4), grey);                                     // past the count, on the beat
    EXPECT_EQ(barPixel(5), grey.withMultipliedBrightness(0.5f));      // past the count

    // Half a bar: the track shows above it.
    const auto half = block.getStepBounds(3);
    EXPECT_TRUE(near(pixel(half.getCentreX(), half.getY() + 2),
                     (*scheme)[Quorvane::ColourScheme::padBackground].overlaidWith((*scheme)[Quorvane::ColourScheme::stepTrack].withAlpha((juce::uint8) 0x20))));

    // A stopped sequence is grey and marks no step.
    block.xActive = false;
    EXPECT_EQ(barPixel(0), grey);
    EXPECT_EQ(barPixel(2), grey.withMultipliedBrightness(0.5f));
}

// Point (3, 80) lies in the pad's 2-pixel frame, which starts at the pad's x of 2.
TEST_F(BlockFixture, DragOverFramesThePadInTheEffectColour)
{
    const juce::Point<int> frame { 3, 80 }; // inside the 2-pixel frame of the pad
    EXPECT_EQ(pixel(frame.x, frame.y), Quorvane::Palette::darkGrey);

    // An effect tile: the colour of its group (15 is VERB).
    juce::DragAndDropTarget::SourceDetails tile(juce::var(15), nullptr, {});
    block.itemDragEnter(tile);
    EXPECT_TRUE(block.isDragOver());
    EXPECT_EQ(pixel(frame.x, frame.y), metadata->groupColours[(size_t) metadata->effects[15].group]);

    block.itemDragExit(tile);
    EXPECT_EQ(pixel(frame.x, frame.y), Quorvane::Palette::darkGrey);

    // Another block: that block's colour. An unknown description keeps the last colour.
    EffectBlockComponent other;
    other.blockColour = juce::Colours::orange;
    // The "fx_slot" description takes the colour from the source block; any other string leaves
    // the drag colour as it was.
    block.itemDragEnter({ juce::var("fx_slot"), &other, {} });
    EXPECT_EQ(block.getDragColour(), juce::Colours::orange);
    block.itemDragEnter({ juce::var("something else"), &other, {} });
    EXPECT_EQ(block.getDragColour(), juce::Colours::orange);

    // A drop ends the frame and hands description and source to the listener at once.
    EventRecorder recorder(block);
    block.itemDropped({ juce::var("fx_slot"), &other, {} });
    EXPECT_EQ(recorder.heard, juce::StringArray { "itemDropped" });
    EXPECT_FALSE(block.isDragOver());
    EXPECT_EQ(block.droppedDescription.toString(), "fx_slot");
    EXPECT_EQ(block.droppedSource.getComponent(), &other);
}

// The cursor sits at the bottom-right with x 1 and y 0, so y grows upward, and x 1.4 is clamped to
// the same place. The cursor is drawn at 0.8 brightness of the block colour.
TEST_F(BlockFixture, PadCursorAndSequencerCross)
{
    block.blockColour = juce::Colours::red;
    block.x = 1.0f;
    block.y = 0.0f;
    const auto area = block.getXYArea();
    // The cursor sits at the bottom-right of the cursor area; a value beyond 1 stays there.
    EXPECT_EQ(pixel((int) area.getRight(), (int) area.getBottom()), juce::Colours::red.withMultipliedBrightness(0.8f));
    block.x = 1.4f;
    EXPECT_EQ(pixel((int) area.getRight(), (int) area.getBottom()), juce::Colours::red.withMultipliedBrightness(0.8f));

    // With the X sequencer on, a vertical line marks the played step's value; the cursor stays.
    block.xSteps[5] = 0.25f;
    block.xPosition = 5;
    // With xSteps[5] at 0.25 and position 5, the line sits a quarter of the way across the area.
    // It counts as visible when its red channel beats the pixel 4 to the right by more than 30.
    const int lineX = juce::roundToInt(area.getX() + area.getWidth() * 0.25f);
    const int probeY = (int) area.getY() + 3;
    const auto lineVisible = [&] { return pixel(lineX, probeY).getRed() > pixel(lineX + 4, probeY).getRed() + 30; };
    EXPECT_FALSE(lineVisible());
    block.xActive = true;
    EXPECT_TRUE(lineVisible());
    EXPECT_EQ(pixel((int) area.getRight(), (int) area.getBottom()), juce::Colours::red.withMultipliedBrightness(0.8f));
}

// Walks the menu one submenu deep, joining paths with "/", and requires the top-level entries COPY
// SETTINGS, PASTE and MIDI. Each action only queues its command; nothing reaches listeners until
// deliverPendingCommands runs.
TEST_F(BlockFixture, ContextMenuEntriesSendTheirMessagesLater)
{
    auto menu = block.createContextMenu();

    struct Entry
    {
        juce::String path;
        juce::String event;
    };
    const Entry expected[] = {
        { "COPY SETTINGS", "copySettings" },
        { "PASTE/ALL SETTINGS", "pasteAllSettings" },
        { "PASTE/ALL SEQUENCES", "pasteAllSequences" },
        { "PASTE/X SEQUENCE", "pasteSequence 0" },
        { "PASTE/Y SEQUENCE", "pasteSequence 1" },
        { "MIDI/MAP LAST MOVED CC TO X", "mapLastCC 0" },
        { "MIDI/MAP LAST MOVED CC TO Y", "mapLastCC 1" },
        { "MIDI/CLEAR X CC MAPPING", "clearCCMapping 0" },
        { "MIDI/CLEAR Y CC MAPPING", "clearCCMapping 1" },
    };

    // Pointers into the menu's own items; they stay valid because menu is not changed while they
    // are used.
    std::vector<std::pair<juce::String, juce::PopupMenu::Item*>> items;
    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator top(menu); top.next();)
    {
        auto& item = top.getItem();
        topLevel.add(item.text);
        if (item.subMenu == nullptr)
            items.emplace_back(item.text, &item);
        else
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                items.emplace_back(item.text + "/" + sub.getItem().text, &sub.getItem());
    }
    EXPECT_EQ(topLevel, juce::StringArray({ "COPY SETTINGS", "PASTE", "MIDI" }));
    ASSERT_EQ(items.size(), std::size(expected));

    EventRecorder recorder(block);
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].first, expected[i].path);
        ASSERT_TRUE(items[i].second->action != nullptr);
        items[i].second->action();
        EXPECT_TRUE(recorder.heard.isEmpty()) << "menu commands must arrive through the message queue";
        block.deliverPendingCommands();
        EXPECT_EQ(recorder.heard, juce::StringArray { expected[i].event }) << expected[i].path;
        recorder.heard.clear();
    }

    // Picked together, commands arrive in order, once each; a block gone before the queue is
    // served drops what it had picked.
    items[0].second->action();
    items[3].second->action();
    block.deliverPendingCommands();
    EXPECT_EQ(recorder.heard, juce::StringArray({ "copySettings", "pasteSequence 0" }));
    auto doomed = std::make_unique<EffectBlockComponent>();
    auto doomedMenu = doomed->createContextMenu();
    juce::PopupMenu::MenuItemIterator first(doomedMenu);
    ASSERT_TRUE(first.next());
    // The action is copied out before its block is destroyed and then called; the test expects
    // nothing from it.
    const auto orphan = first.getItem().action;
    doomed.reset();
    orphan();
}

//==============================================================================
struct MetaFixture : ::testing::Test
{
    // Height 71 is the strip under each block in the 234-high chain (234 - 163). The component is
    // made visible because getComponentAt finds nothing inside an invisible component.
    MetaFixture()
    {
        meta.setSize(designWidth, 71);
        meta.setVisible(true);
    }

    juce::SharedResourcePointer<Quorvane::ColourScheme> scheme;
    EffectBlockMetaComponent meta;
};

// Tabs are 51 wide at x 3, 56 and 109. Transparent tab buttons lie over the labels, and switch 0,
// also transparent, covers the name. Switches 1 and 2 are 9x9 inside the second and third tabs.
TEST_F(MetaFixture, LayoutAtDesignSize)
{
    const std::pair<Rect, Rect> cases[] = {
        { meta.nameLabel.getBounds(), { 2, 36, 159, 33 } },
        { meta.tabLabels[0]->getBounds(), { 3, 3, 51, 28 } },
        { meta.tabButtons[0]->getBounds(), { 3, 3, 51, 28 } },
        { meta.tabLabels[1]->getBounds(), { 56, 3, 51, 28 } },
        { meta.tabLabels[2]->getBounds(), { 109, 3, 51, 28 } },
        { meta.switches[0]->getBounds(), { 2, 36, 159, 33 } }, // bypass covers the name
        { meta.switches[1]->getBounds(), { 95, 12, 9, 9 } },
        { meta.switches[2]->getBounds(), { 148, 12, 9, 9 } },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(meta.switches[(size_t) i]->getName(), "BYP" + juce::String(i));
        EXPECT_TRUE(meta.switches[(size_t) i]->getClickingTogglesState());
        EXPECT_EQ(meta.tabButtons[(size_t) i]->getAlpha(), 0.0f);
    }
    EXPECT_EQ(meta.switches[0]->getAlpha(), 0.0f);
    // The switches lie over the tabs, so a click on a switch does not change the view.
    EXPECT_EQ(meta.getComponentAt(99, 16), meta.switches[1].get());
    EXPECT_EQ(meta.getComponentAt(20, 50), meta.switches[0].get());
}

// Mode 3 matches no tab, so all three show the unselected colours. The underline is sampled at the
// row just below each label, which the meta component paints itself, since the snapshot excludes
// children.
TEST_F(MetaFixture, OneTabWearsTheBlockColour)
{
    meta.blockColour = juce::Colours::teal;
    const auto underline = [this](int tab) {
        const auto b = meta.tabLabels[(size_t) tab]->getBounds();
        return meta.createComponentSnapshot(meta.getLocalBounds(), false).getPixelAt(b.getCentreX(), b.getBottom());
    };

    for (int mode : { 0, 1, 2, 3 })
    {
        meta.viewMode = mode;
        meta.updateTabColours();
        for (int tab = 0; tab < 3; ++tab)
        {
            const bool shown = tab == mode;
            EXPECT_EQ(underline(tab), shown ? juce::Colours::teal : (*scheme)[Quorvane::ColourScheme::tabUnderline]) << mode << " " << tab;
            EXPECT_EQ(meta.tabLabels[(size_t) tab]->findColour(juce::Label::textColourId),
                      shown ? juce::Colours::teal : (*scheme)[Quorvane::ColourScheme::text]);
        }
    }
}

// Widths 980 and 983 both divide to 163 per column, so extra width is left unused at the right.
// Each strip sits under its block at y 163, taking the remaining 234 - 163 = 71 rows.
TEST(EffectChainView, SixEqualColumnsWithStrips)
{
    EffectChainView view;
    for (int width : { 980, 983 })
    {
        view.setSize(width, 234);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(view.blocks[(size_t) i]->getBounds(), Rect(i * 163, 0, 163, 163));
            EXPECT_EQ(view.metaComponents[(size_t) i]->getBounds(), Rect(i * 163, 163, 163, 71));
        }
    }
    view.setSize(980, 100);
    // At height 100 the blocks' 163 rows exceed the view, so the strip height is clamped to 0
    // rather than going negative.
    EXPECT_EQ(view.metaComponents[0]->getHeight(), 0);
}
} // namespace
