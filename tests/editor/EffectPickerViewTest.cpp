/*
 * Checks that the effect picker lays out tiles in group rows, that alt-click shows a help panel
 * which any click closes, and that a plain drag carries the effect index. PickerWindow puts the
 * picker in a desktop window that is also the drag-and-drop container, so drags can start. An alt
 * press leaves the panel over every tile, so it must be dismissed before the tiles can be reached
 * again.
 */
#include "editor/views/EffectPickerView.h"
#include "helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Quorvane;

namespace
{
using testing_support::MouseDriver;

/** The picker in a window of its own, inside a drag-and-drop container as in the editor. */
struct PickerWindow : juce::Component, juce::DragAndDropContainer
{
    PickerWindow()
    {
        addAndMakeVisible(picker);
        setBounds(0, 0, 980, 190);
        picker.setBounds(getLocalBounds());
        // Gives the window a desktop peer so simulated mouse events and drags have a real window
        // behind them; the destructor removes it.
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
    }

    ~PickerWindow() override { removeFromDesktop(); }

    EffectPickerView picker;
};

struct PickerFixture : ::testing::Test
{
    // Dereferences what findMiniature returns, so tests may only ask for effect indices that have
    // a tile.
    EffectMiniature& tile(int effect) { return *window.picker.findMiniature(effect); }
    juce::Point<int> centreOf(int effect) { return tile(effect).getLocalBounds().getCentre(); }

    juce::SharedResourcePointer<EffectsUIData> metadata;
    PickerWindow window;
    MouseDriver mouse;
};

TEST_F(PickerFixture, TilesInGroupRowsWithTheirColours)
{
    auto& picker = window.picker;
    ASSERT_EQ(picker.rows.size(), 6u);
    for (size_t g = 0; g < picker.rows.size(); ++g)
    {
        ASSERT_EQ(picker.rows[g].size(), metadata->groups[g].size());
        for (size_t j = 0; j < picker.rows[g].size(); ++j)
        {
            const auto& tile = *picker.rows[g][j];
            const int effect = metadata->groups[g][j];
            EXPECT_EQ(tile.effectIndex, effect);
            EXPECT_EQ(tile.name, metadata->effects[(size_t) effect].name);
            EXPECT_EQ(tile.colour, metadata->groupColours[g]);
            // Tiles are 231 by 23 on a 235 by 27 pitch, which leaves a 4-pixel gap; for example,
            // the second tile of group 3 sits at (257, 97).
            EXPECT_EQ(tile.getBounds(), juce::Rectangle<int>(22 + (int) j * 235, 16 + (int) g * 27, 231, 23));
        }
    }
    // Group 0 is {0, 1, 7, 8}, so its third tile is effect 7.
    EXPECT_EQ(picker.rows[0][2]->name, "PEAK EQ");

    // The help panel covers everything, above the tiles, and starts hidden.
    EXPECT_EQ(picker.helpPanel.getBounds(), picker.getLocalBounds());
    // As the last child, the panel is painted on top and is hit-tested first.
    EXPECT_EQ(picker.getChildComponent(picker.getNumChildComponents() - 1), &picker.helpPanel);
    EXPECT_FALSE(picker.helpPanel.isVisible());

    picker.setSize(980, 28);
    // At 28 pixels tall, row 5 would start at y = 151, so its tiles are expected to collapse to
    // zero height.
    EXPECT_EQ(picker.rows[5][3]->getHeight(), 0);
}

TEST_F(PickerFixture, AltClickShowsHelpAndAnyClickDismissesIt)
{
    auto& help = window.picker.helpPanel;

    // A plain click neither shows help nor starts a drag.
    mouse.click(tile(8), centreOf(8));
    EXPECT_FALSE(help.isVisible());
    EXPECT_FALSE(window.isDragAndDropActive());

    const auto alt = MouseDriver::leftButton().withFlags(juce::ModifierKeys::altModifier);
    mouse.click(tile(8), centreOf(8), alt);
    ASSERT_TRUE(help.isVisible());
    const auto text = help.textLabel.getText();
    // The text is the description, then three CRLF breaks, then the dismiss prompt.
    EXPECT_EQ(text, metadata->effects[8].description + "\r\n\r\n\r\nClick to dismiss...");
    EXPECT_FALSE(text.contains("NOTCH EQ")); // the description only, not the name

    // While shown it lies over every tile, so nothing can be dragged.
    auto& tileUnder = tile(0);
    const auto inPicker = window.picker.getLocalPoint(&tileUnder, tileUnder.getLocalBounds().getCentre());
    // The dismiss button fills the panel, so a point over any tile hits the button instead.
    EXPECT_EQ(window.picker.getComponentAt(inPicker), &help.dismissButton);

    mouse.click(window.picker, inPicker);
    EXPECT_FALSE(help.isVisible());
}

TEST_F(PickerFixture, DragsCarryTheEffectIndexUnlessAltIsHeld)
{
    auto& verb = tile(15);
    const auto alt = MouseDriver::leftButton().withFlags(juce::ModifierKeys::altModifier);
    mouse.press(verb, centreOf(15), alt);
    mouse.drag(verb, centreOf(15) + juce::Point<int>(20, 30));
    // With alt held, a 20 by 30 pixel move must still not start a drag.
    EXPECT_FALSE(window.isDragAndDropActive());
    mouse.release(verb, centreOf(15) + juce::Point<int>(20, 30));
    // The alt press asked for help; dismiss it to reach the tiles again.
    ASSERT_TRUE(window.picker.helpPanel.isVisible());
    // The panel covers the whole picker, so a click near the corner dismisses it.
    mouse.click(window.picker, { 5, 5 });

    mouse.press(verb, centreOf(15));
    mouse.drag(verb, centreOf(15) + juce::Point<int>(20, 30));
    ASSERT_TRUE(window.isDragAndDropActive());
    EXPECT_TRUE(window.getCurrentDragDescription().isInt());
    EXPECT_EQ((int) window.getCurrentDragDescription(), 15);
    mouse.release(verb, centreOf(15) + juce::Point<int>(20, 30));
}
} // namespace
