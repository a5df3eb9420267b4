/*
 * Tests the editor's outer shell. It checks the layout of the main view and its sections at the
 * 980x600 design size, and how the opening size is read from the settings file and written back on
 * resize. It also covers width-only scaling of the content, the resize limits, the preset-name
 * timer, the master knob bindings, and what stays behind after editors close. Each test builds a
 * PluginProcessor and a ScopedEditor over it, then reaches the sub-views through editor.main().
 * The fixture deletes the settings file before and after every test, so a size stored by one test
 * never sets the opening size of another.
 */
#include "helpers/EditorTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using testing_support::ScopedEditor;

namespace
{
// Searches only the direct children of parent, not deeper levels, and returns the first label
// whose text matches exactly, or nullptr; callers assert non-null before dereferencing.
juce::Label* findLabel(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

// Writes through a PropertiesFile built from the same options the processor uses, so a processor
// constructed afterwards opens at this size. Because ASSERT_TRUE is a fatal gtest assertion inside
// a void helper, a failed save returns from this helper only and the calling test goes on.
void storeEditorSize(int width, int height)
{
    juce::PropertiesFile settings(Quorvane::PluginProcessor::getSettingsFileOptions());
    settings.setValue("editor_width", width);
    settings.setValue("editor_height", height);
    ASSERT_TRUE(settings.save());
}

// Renders the editor and its children at scale 1, so image pixels match window pixels and any
// enlargement comes only from the main view's transform.
juce::Image snapshot(Quorvane::PluginEditor& editor)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}

class EditorShell : public ::testing::Test
{
protected:
    void SetUp() override { testing_support::deleteSettingsFile(); }
    void TearDown() override { testing_support::deleteSettingsFile(); }
};

// Background colour of the global view and the footer, used as the reference in the pixel tests
// below.
const juce::Colour darkGrey = Quorvane::Palette::darkGrey;
} // namespace

// The bounds are relative to each component's parent, so the label, knob and randomizer entries
// are in global-view coordinates and the buttons in randomizer or footer coordinates. The sections
// stack with 2-pixel gaps: picker 0..190, chain 192..426, global 428..538 and footer 540..600,
// which sums to the 600 design height.
TEST_F(EditorShell, layoutAtDesignSize)
{
    Quorvane::PluginProcessor processor;
    ScopedEditor editor(processor);
    auto& main = editor.main();
    auto& global = main.getGlobalView();
    auto& footer = main.getFooter();
    auto& randomizer = global.randomizerView;

    auto* masterLabel = findLabel(global, "MASTER");
    auto* randomLabel = findLabel(global, "RANDOM");
    ASSERT_NE(masterLabel, nullptr);
    ASSERT_NE(randomLabel, nullptr);

    // Holds a reference, so each entry checks the live component in the editor rather than a copy.
    struct Case
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { "main", main, { 0, 0, 980, 600 } },
        { "picker", main.getEffectPicker(), { 0, 0, 980, 190 } },
        { "chain", main.getEffectChain(), { 0, 192, 980, 234 } },
        { "global", global, { 0, 428, 980, 110 } },
        { "footer", footer, { 0, 540, 980, 60 } },
        { "master label", *masterLabel, { 769, 88, 90, 18 } },
        { "in amp", global.inputKnob.slider, { 686, 38, 40, 40 } },
        { "out amp", global.outputKnob.slider, { 794, 38, 40, 40 } },
        { "dry/wet", global.dryWetKnob.slider, { 902, 38, 40, 40 } },
        { "in amp name", global.inputKnob.label, { 652, 18, 108, 16 } },
        { "dry/wet name", global.dryWetKnob.label, { 868, 18, 108, 16 } },
        { "output display", global.outputDisplay, { 362, 14, 256, 82 } },
        { "randomizer", randomizer, { 4, 4, 324, 84 } },
        { "random label", *randomLabel, { 121, 88, 90, 18 } },
        { "XY", *randomizer.modeButtons[0], { 2, 2, 158, 27 } },
        { "FX", *randomizer.modeButtons[1], { 164, 2, 158, 27 } },
        { "SEQ", *randomizer.modeButtons[2], { 2, 33, 158, 27 } },
        { "ALL", *randomizer.modeButtons[3], { 164, 33, 158, 27 } },
        { "lock 1", *randomizer.lockButtons[0], { 1, 65, 52, 16 } },
        { "lock 6", *randomizer.lockButtons[5], { 271, 65, 52, 16 } },
        { "previous", *footer.previousButton, { 349, 18, 24, 24 } },
        { "preset name", footer.presetNameButton, { 381, 18, 216, 24 } },
        { "next", *footer.nextButton, { 605, 18, 24, 24 } },
        { "menu", *footer.menuButton, { 637, 18, 24, 24 } },
    };
    // The streamed name labels a failure, since the rectangles alone don't say which component was
    // wrong.
    for (const auto& c : cases)
        EXPECT_EQ(c.component.getBounds(), c.bounds) << c.name;

    // The display must be a child of the global view for its bounds above to be read in global
    // coordinates.
    EXPECT_EQ(global.outputDisplay.getParentComponent(), &global);
    const char* modeTexts[] = { "XY", "FX", "SEQ", "ALL" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(randomizer.modeButtons[i]->getButtonText(), modeTexts[i]);
    // Lock buttons are labelled 1 to 6, i + 1 for index i.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(randomizer.lockButtons[i]->getButtonText(), juce::String((int) i + 1));
}

// A stored size is used as it is, even when it is off the 980:600 ratio, and the scale follows the
// width alone. For example, 1960/980 gives 2, 1470/980 gives 1.5, and 980x800 keeps scale 1 even
// though it is taller.
TEST_F(EditorShell, openingSizeComesFromTheSettingsFile)
{
    struct Case
    {
        const char* name;
        int storedWidth, storedHeight; // 0: nothing stored
        int width, height;
        float scale;
    };
    const Case cases[] = {
        { "new user", 0, 0, 980, 600, 1.0f },
        { "double size", 1960, 1200, 1960, 1200, 2.0f },
        { "taller than the ratio", 980, 800, 980, 800, 1.0f },
        { "wider than the ratio", 1470, 600, 1470, 600, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, so each case clears the file itself; otherwise the previous
        // case's stored size would still be there.
        testing_support::deleteSettingsFile();
        if (c.storedWidth > 0)
            storeEditorSize(c.storedWidth, c.storedHeight);

        Quorvane::PluginProcessor processor;
        ScopedEditor editor(processor);
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
        // The content keeps its design layout and is scaled by the width alone.
        EXPECT_EQ(editor.main().getBounds(), juce::Rectangle<int>(0, 0, 980, 600));
        EXPECT_EQ(editor.main().getTransform(), juce::AffineTransform::scale(c.scale));
    }
}

// Row 1000 is design row 500, inside the global view (428..538). At scale 2 each design pixel
// covers two rows or columns, so design x 360..361 covers 720..723.
TEST_F(EditorShell, contentIsDrawnAtTheWindowScale)
{
    storeEditorSize(1960, 1200);
    Quorvane::PluginProcessor processor;
    ScopedEditor editor(processor);
    const auto image = snapshot(*editor);
    ASSERT_EQ(image.getWidth(), 1960);
    ASSERT_EQ(image.getHeight(), 1200);

    // The 2-pixel gap above the footer (design rows 538 and 539) covers rows 1076 to 1079.
    EXPECT_EQ(image.getPixelAt(10, 1075), darkGrey); // global view
    EXPECT_EQ(image.getPixelAt(10, 1076), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(10, 1079), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(10, 1080), darkGrey); // footer
    // The output display's 2-pixel frame (design x 360..361) becomes 4 pixels wide.
    const auto frame = Quorvane::Palette::mediumGrey;
    EXPECT_EQ(image.getPixelAt(719, 1000), darkGrey);
    EXPECT_EQ(image.getPixelAt(720, 1000), frame);
    EXPECT_EQ(image.getPixelAt(723, 1000), frame);
    EXPECT_EQ(image.getPixelAt(724, 1000), juce::Colours::black);
}

// At 980x700 the scale stays 1, so the content ends at row 599 and rows 600..699 show the black
// window behind it.
TEST_F(EditorShell, offRatioWindowShowsBlackBelowTheContent)
{
    storeEditorSize(980, 700);
    Quorvane::PluginProcessor processor;
    ScopedEditor editor(processor);
    const auto image = snapshot(*editor);
    EXPECT_EQ(image.getPixelAt(100, 599), darkGrey);
    EXPECT_EQ(image.getPixelAt(100, 650), juce::Colours::black);
}

// The stored values are read while the first processor and editor still exist, which shows the
// size was written on setSize itself. After the file is deleted, a fresh instance falls back to
// the 980x600 design size.
TEST_F(EditorShell, sizeIsRememberedAcrossInstances)
{
    {
        Quorvane::PluginProcessor processor;
        ScopedEditor editor(processor);
        editor->setSize(1470, 900);

        // Saved at once, not only when the processor goes.
        juce::PropertiesFile stored(Quorvane::PluginProcessor::getSettingsFileOptions());
        EXPECT_EQ(stored.getIntValue("editor_width"), 1470);
        EXPECT_EQ(stored.getIntValue("editor_height"), 900);
    }

    Quorvane::PluginProcessor other;
    ScopedEditor editor(other);
    EXPECT_EQ(editor->getWidth(), 1470);
    EXPECT_EQ(editor->getHeight(), 900);

    testing_support::deleteSettingsFile();
    Quorvane::PluginProcessor fresh;
    ScopedEditor freshEditor(fresh);
    EXPECT_EQ(freshEditor->getWidth(), 980);
    EXPECT_EQ(freshEditor->getHeight(), 600);
}

// Releasing the processor's settings file leaves the editor nowhere to store its size. The file is
// then removed so that its existence afterwards can only come from the editor's resize or close.
TEST_F(EditorShell, withoutASettingsFileNothingIsWritten)
{
    Quorvane::PluginProcessor processor;
    processor.settingsFile.reset();
    // The constructor may have recorded the factory bank there; what counts is the editor.
    Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile().deleteFile();
    {
        ScopedEditor editor(processor);
        EXPECT_EQ(editor->getWidth(), 980);
        EXPECT_EQ(editor->getHeight(), 600);
        editor->setSize(1470, 900);
    }
    EXPECT_FALSE(Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile().exists());
}

// Requested sizes are clamped to the ratio and a minimum width. For example, 100x60 is raised to
// width 245 (980/4) with height 245*600/980 = 150, and 1960x1000 keeps its width with height
// 1960*600/980 = 1200.
TEST_F(EditorShell, userResizingKeepsTheRatioAndMinimumWidth)
{
    Quorvane::PluginProcessor processor;
    ScopedEditor editor(processor);
    EXPECT_TRUE(editor->isResizable());

    struct Case
    {
        juce::Rectangle<int> requested;
        int width, height;
    };
    const Case cases[] = {
        { { 0, 0, 100, 60 }, 245, 150 },
        { { 0, 0, 1960, 1000 }, 1960, 1200 },
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained(c.requested);
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
    }
}

// The name is not copied when the editor is built, so the button shows INIT until the first timer
// tick. Calling timerCallback directly avoids running the message loop; the timer itself ticks
// every 50 ms.
TEST_F(EditorShell, presetNameFollowsTheProcessorOnTheTimer)
{
    Quorvane::PluginProcessor processor;
    processor.presetsManager.setCurrentPresetName("Deep Space");
    ScopedEditor editor(processor);
    auto& button = editor.main().getFooter().presetNameButton;
    EXPECT_EQ(button.getButtonText(), "INIT");
    editor.main().timerCallback();
    EXPECT_EQ(button.getButtonText(), "Deep Space");
    EXPECT_TRUE(editor.main().isTimerRunning());
    EXPECT_EQ(editor.main().getTimerInterval(), 50);
}

// Synchronous notification pushes each slider change to its parameter before the check. Raw
// parameter values are compared in the slider's own units, within 0.01.
TEST_F(EditorShell, masterKnobsDriveTheirParameters)
{
    Quorvane::PluginProcessor processor;
    ScopedEditor editor(processor);
    auto& global = editor.main().getGlobalView();

    struct Case
    {
        const juce::String& id;
        juce::Slider& slider;
        float value;
    };
    const Case cases[] = {
        { Quorvane::PluginProcessor::globalAmpInParamID, global.inputKnob.slider, -12.0f },
        { Quorvane::PluginProcessor::globalAmpOutParamID, global.outputKnob.slider, 3.0f },
        { Quorvane::PluginProcessor::globalDryWetParamID, global.dryWetKnob.slider, 25.0f },
    };
    for (const auto& c : cases)
    {
        c.slider.setValue(c.value, juce::sendNotificationSync);
        EXPECT_NEAR(processor.parameters.getRawParameterValue(c.id)->load(), c.value, 0.01f) << c.id;
    }
    // Only the dry/wet knob carries the bipolar property; the input knob has none at all.
    EXPECT_TRUE(global.dryWetKnob.slider.getProperties()["bipolar"]);
    EXPECT_FALSE(global.inputKnob.slider.getProperties().contains("bipolar"));
}

// A toggled-on lock button means its block is included, while the processor stores the inverse. So
// after turning off buttons 3 and 5, randomizerLocks is true only at indices 2 and 4.
TEST_F(EditorShell, reopeningKeepsLocksAndReleasesEverything)
{
    Quorvane::PluginProcessor processor;
    {
        ScopedEditor editor(processor);
        auto& locks = editor.main().getGlobalView().randomizerView.lockButtons;
        for (auto& lock : locks)
            EXPECT_TRUE(lock->getToggleState()); // every block included
        testing_support::click(*locks[2]);
        testing_support::click(*locks[4]);
        EXPECT_FALSE(locks[2]->getToggleState());
    }
    const std::vector<bool> expected { false, false, true, false, true, false };
    EXPECT_EQ(processor.randomizerLocks, expected);

    // Twenty rounds check that each new editor, after one timer tick, shows the stored locks and
    // never writes them back changed.
    for (int i = 0; i < 20; ++i)
    {
        ScopedEditor editor(processor);
        editor.main().timerCallback();
        auto& locks = editor.main().getGlobalView().randomizerView.lockButtons;
        for (size_t b = 0; b < locks.size(); ++b)
            ASSERT_EQ(locks[b]->getToggleState(), !expected[b]) << "lock " << b << " after " << i << " reopenings";
    }
    EXPECT_EQ(processor.randomizerLocks, expected);

    // Nothing of the closed editors is left behind: the shared colour scheme was freed with its
    // last view and the default look and feel is not the destroyed one.
    juce::SharedResourcePointer<Quorvane::ColourScheme> scheme;
    // A count of 1 means this local pointer is the only holder left, so no closed editor kept the
    // scheme alive.
    EXPECT_EQ(scheme.getReferenceCount(), 1);
    EXPECT_EQ(dynamic_cast<Quorvane::EditorLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

// Two processors each get an editor, and the second closes while the first stays. The first must
// keep its EditorLookAndFeel and typeface, and every popup it opens must use that same look,
// without any editor look becoming the global default.
TEST_F(EditorShell, anEditorKeepsItsLookAfterAnotherInstancesEditorCloses)
{
    testing_support::CleanPresetsFolder presets;
    Quorvane::PluginProcessor first, second;
    ASSERT_TRUE(first.saveCurrentStateAsDefault()); // a preset, so that the presets menu opens
    ScopedEditor kept(first);
    {
        ScopedEditor closing(second);
        closing.main().timerCallback();
    }
    auto& main = kept.main();
    auto& look = main.getLookAndFeel();
    ASSERT_NE(dynamic_cast<Quorvane::EditorLookAndFeel*>(&look), nullptr);
    EXPECT_EQ(dynamic_cast<Quorvane::EditorLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Texts keep the editor's typeface.
    auto& name = main.getEffectChain().metaComponents[0]->nameLabel;
    EXPECT_EQ(look.getLabelFont(name).getTypefaceName(), "Orbitron");
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), "Orbitron");

    // Runs the opener, then scans the desktop's top-level windows for one named "menu", returning
    // nullptr if none opened.
    const auto openMenu = [](const std::function<void()>& open) -> juce::Component* {
        open();
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent(i); window->getName() == "menu")
                return window;
        return nullptr;
    };
    auto& block = *main.getEffectChain().blocks[2];
    // Calls mouseDown directly with a right-button event at (20, 20) in block coordinates, with
    // the block as both event and originating component, instead of going through a real mouse.
    const auto rightClickOnBlock = [&block] {
        const juce::Point<float> at { 20.0f, 20.0f };
        const auto now = juce::Time::getCurrentTime();
        block.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                         testing_support::MouseDriver::rightButton(),
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, &block, &block, now, at, now, 1, false));
    };

    struct Case
    {
        const char* menu;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "presets", [&] { testing_support::click(main.getFooter().presetNameButton); } },
        { "configuration", [&] { testing_support::click(*main.getFooter().menuButton); } },
        { "block", rightClickOnBlock },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menu);
        auto* window = openMenu(c.open);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(&window->getLookAndFeel(), &look);
        // Closing the menu and pumping messages removes its window, so the next case cannot find
        // the previous case's menu.
        juce::PopupMenu::dismissAllActiveMenus();
        testing_support::pumpMessages();
    }
}
