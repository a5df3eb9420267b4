/*
 * Drives the editor's randomizer, preset strip and configuration menu through its buttons and the
 * controllers' menu handlers, with a FileDialogs fake that records chooser requests and lets a
 * test answer them later. ControllerFixture owns a prepared processor, a scoped editor and a clean
 * presets folder. open() installs fake dialogs into each new editor, and close() dismisses menus
 * before destroying the editor, so tests can reopen an editor on the same processor or build a new
 * processor after writing files. A last test runs the real desktop choosers where no external
 * chooser program is on PATH.
 */
#include "editor/controllers/FileDialogs.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

using namespace Quorvane;

// The randomizer, the preset strip, the configuration menu and program changes, driven through
// the editor's own buttons, the controllers' menu-result handlers and stand-in file dialogs,
// and checked in the processor and in the views after the editor's timer has ticked.

namespace
{
using testing_support::click;
using testing_support::GestureCounter;
using testing_support::renderMidiBlock;
using testing_support::setParameter;

/** Stands in for the desktop dialogs: records what was asked and lets the test answer later,
    as the real asynchronous choosers do. */
struct DialogLog
{
    // One chooser call: saving separates save from open, and the callback is kept so the test can
    // answer it at any later point.
    struct Request
    {
        bool saving;
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        FileDialogs::FileCallback callback;
    };

    // Requests in call order; answer() replies to the newest one.
    std::vector<Request> requests;
    juce::Array<juce::File> revealed;

    /** Answers the last chooser with a file, or with no file for a cancel. */
    void answer(const juce::File& file = {})
    {
        // An ASSERT inside this helper returns only from answer(), not from the calling test.
        ASSERT_FALSE(requests.empty());
        requests.back().callback(file);
    }
};

// Each chooser override records the request and returns without calling back, so the controller
// sees a chooser that is still open.
struct FakeFileDialogs : FileDialogs
{
    explicit FakeFileDialogs(DialogLog& l) : log(l) {}

    void chooseFileToOpen(const juce::String& title, const juce::File& start, const juce::String& pattern,
                          FileCallback callback) override
    {
        log.requests.push_back({ false, title, start, pattern, std::move(callback) });
    }
    void chooseFileToSave(const juce::String& title, const juce::File& start, const juce::String& pattern,
                          FileCallback callback) override
    {
        log.requests.push_back({ true, title, start, pattern, std::move(callback) });
    }
    void revealToUser(const juce::File& file) override { log.revealed.add(file); }

    // Refers to the fixture's log, which is declared before the editor and so outlives every fake
    // handed to an editor.
    DialogLog& log;
};

/** A state document holding only a preset name and block 0's X, as a preset file. */
juce::String presetDocument(const juce::String& storedName, float x)
{
    // The name and value are pasted into the XML as they are, with no escaping.
    return "<Quorvane_Saved_Data><Quorvane><PARAM id=\"x_ctl_0\" value=\"" + juce::String(x)
           + "\"/></Quorvane><Metadata Preset_Name=\"" + storedName + "\"/></Quorvane_Saved_Data>";
}

class ControllerFixture : public ::testing::Test
{
protected:
    ControllerFixture() { open(); }
    ~ControllerFixture() override { close(); }

    void open()
    {
        // A processor is made only if none exists, so close() then open() keeps the same processor
        // and all its state.
        if (processor == nullptr)
            processor = testing_support::makePreparedProcessor(44100.0, 512);
        editor = std::make_unique<testing_support::ScopedEditor>(*processor);
        // Every new editor gets a new fake bound to the same log, so requests from an earlier
        // editor stay in dialogs.requests.
        main().getConfigMenuController().setFileDialogs(std::make_unique<FakeFileDialogs>(dialogs));
    }

    void close()
    {
        // Clicked menus are shown asynchronously and may still be up; they are dismissed before
        // the editor they belong to is destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
    }

    /** A new processor, built after the test has written its files. */
    void reopenWithNewProcessor()
    {
        // The editor goes first so it never outlives the processor it shows.
        close();
        processor.reset();
        open();
    }

    MainComponent& main() { return editor->main(); }
    void tick() { testing_support::tick(main()); }
    EffectBlockComponent& block(int n) { return *main().getEffectChain().blocks[(size_t) n]; }
    RandomizerView& randomizer() { return main().getGlobalView().randomizerView; }
    FooterView& footer() { return main().getFooter(); }

    // Returns the parameter's real, denormalised value, whereas parameterValues() collects
    // normalised 0..1 values.
    float value(const juce::String& id) { return processor->parameters.getRawParameterValue(id)->load(); }

    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back(p->getValue());
        return values;
    }

    /** Every step of both tables, block by block: 16 X steps, then 16 Y steps. */
    std::vector<float> tableSteps(int n)
    {
        // 32 values per block: the 16 X steps first, then the 16 Y steps.
        std::vector<float> steps;
        for (auto* table : { &processor->xSequenceData, &processor->ySequenceData })
            for (auto& step : (*table)[(size_t) n])
                steps.push_back(step.load());
        return steps;
    }

    /** Puts the given steps into both tables and lets the views take them. */
    void setAllSteps(float value)
    {
        for (auto* table : { &processor->xSequenceData, &processor->ySequenceData })
            for (auto& row : *table)
                for (auto& step : row)
                    step = value;
        // The flag tells the editor to pull the new steps on its next tick.
        processor->sequencesChanged = true;
        tick();
    }

    /** Gives every block parameter and the globals values away from their defaults. */
    void moveEveryParameter()
    {
        for (auto* p : processor->getParameters())
        {
            // Picks 0.8 or 0.2 on the far side of 0.5 from the default, so every normalised value
            // moves away from its default.
            const float normalised = p->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
            setParameter(*processor, dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID(),
                         dynamic_cast<juce::RangedAudioParameter*>(p)->convertFrom0to1(normalised));
        }
    }

    /** Maps block n's X parameter to a controller by moving it and learning it. */
    void mapController(int controller, const juce::String& parameterID)
    {
        // A CC at value 10 on channel 1 makes this controller the mapper's last-seen CC, which the
        // next line then maps to parameterID.
        renderMidiBlock(*processor, { juce::MidiMessage::controllerEvent(1, controller, 10) });
        processor->ccMapper.mapLastCCToParameter(parameterID);
    }

    juce::String mapText()
    {
        auto xml = processor->ccMapper.createMapXml();
        // No map XML reads as an empty string, so "no mappings" still compares equal.
        return xml == nullptr ? juce::String() : xml->toString();
    }

    // Declared first, so the presets folder is clean before open() builds the processor in the
    // constructor body.
    testing_support::CleanPresetsFolder presets;
    DialogLog dialogs;
    std::unique_ptr<Quorvane::PluginProcessor> processor;
    std::unique_ptr<testing_support::ScopedEditor> editor;
};

//==============================================================================
// Randomizer

using RandomizerTest = ControllerFixture;

/** Which parameters of a block a randomization may change. */
enum Category
{
    pads,
    types,
    sequencerSettings,
    others
};

// Walks every block's IDs: X and Y are pads, the type ID is types, the four settings of each of
// the two sequences make eight sequencerSettings, and any ID not found, including the globals, is
// others.
Category categoryOf(const Quorvane::PluginProcessor& p, const juce::String& id)
{
    for (const auto& ids : p.slotIDs)
    {
        if (id == ids.x || id == ids.y)
            return pads;
        if (id == ids.type)
            return types;
        for (const auto* sequence : { &ids.xSequence, &ids.ySequence })
            for (const auto* sequenceID : { &sequence->active, &sequence->divisions, &sequence->steps, &sequence->direction })
                if (id == *sequenceID)
                    return sequencerSettings;
    }
    return others;
}

TEST_F(RandomizerTest, EachButtonChangesItsOwnPartOfEveryBlockAndNothingElse)
{
    // A mode button's index, the categories it may change, and whether it rewrites the step
    // tables.
    struct Case
    {
        int button;
        std::vector<Category> changed;
        bool changesSteps;
    };
    const Case cases[] = {
        { 0, { pads }, false },                              // "XY"
        { 1, { types }, false },                             // "FX"
        { 2, { sequencerSettings }, true },                  // "SEQ"
        { 3, { pads, types, sequencerSettings }, true },     // "ALL"
    };

    for (const auto& c : cases)
    {
        const auto text = randomizer().modeButtons[(size_t) c.button]->getButtonText();
        // Steps go back to 0.5 before each case, since the previous case's randomization moved
        // them.
        setAllSteps(0.5f);
        const auto before = parameterValues();

        click(*randomizer().modeButtons[(size_t) c.button]);
        tick();

        const auto after = parameterValues();
        const auto& all = processor->getParameters();
        std::map<Category, int> blocksMoved;
        // Assumes six blocks of 12 consecutive parameters, block n at 12n to 12n + 11, with the
        // globals from index 72 onward.
        for (int n = 0; n < 6; ++n)
        {
            std::set<Category> moved;
            for (int i = 12 * n; i < 12 * n + 12; ++i)
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter*>(all[i])->getParameterID();
                const auto category = categoryOf(*processor, id);
                // Parameters outside the expected categories must keep their value; changes inside
                // them are counted per category.
                const bool expected = std::find(c.changed.begin(), c.changed.end(), category) != c.changed.end();
                if (! expected)
                    EXPECT_EQ(after[(size_t) i], before[(size_t) i]) << text << " changed " << id;
                else if (after[(size_t) i] != before[(size_t) i])
                    moved.insert(category);
            }
            // Counts blocks, not parameters: a block counts once per category in which anything
            // moved.
            for (const auto category : moved)
                ++blocksMoved[category];

            const auto steps = tableSteps(n);
            // When steps are randomized every one of the 32 must leave 0.5; otherwise the first
            // moved step stops the test.
            for (const auto step : steps)
                if (c.changesSteps)
                    EXPECT_NE(step, 0.5f) << text << " block " << n;
                else
                    ASSERT_EQ(step, 0.5f) << text << " block " << n;
        }
        // Pads and the eight sequencer settings of every block move; one block's type may draw
        // its old value again, but not all six.
        for (const auto category : c.changed)
            EXPECT_GE(blocksMoved[category], category == types ? 1 : 6) << text << " category " << category;

        // The globals are never randomized.
        for (size_t i = 72; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << text;
    }
}

TEST_F(RandomizerTest, ALockedBlockKeepsEverythingAlsoAfterReopening)
{
    // Everything is moved off its default and off 0.5 first, so any change made by "ALL" shows.
    setAllSteps(0.5f);
    moveEveryParameter();
    // A locked block shows its lock button toggled off.
    click(*randomizer().lockButtons[2]);
    EXPECT_FALSE(randomizer().lockButtons[2]->getToggleState());

    // The lock outlives the editor; "ALL" in the new one still leaves the third block alone.
    close();
    // The same processor, so the lock must come from processor state rather than the old editor.
    open();
    EXPECT_FALSE(randomizer().lockButtons[2]->getToggleState());

    const auto before = parameterValues();
    std::vector<std::vector<float>> stepsBefore;
    for (int n = 0; n < 6; ++n)
        stepsBefore.push_back(tableSteps(n));

    click(*randomizer().modeButtons[3]);
    tick();

    const auto after = parameterValues();
    // Indexes 24 to 35 are the third block's twelve parameters.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(after[(size_t) (24 + k)], before[(size_t) (24 + k)]) << "parameter " << k << " of block 3";
    EXPECT_EQ(tableSteps(2), stepsBefore[2]);
    for (int n : { 0, 1, 3, 4, 5 })
    {
        EXPECT_NE(after[(size_t) (12 * n)], before[(size_t) (12 * n)]) << "pad X of block " << n + 1;
        EXPECT_NE(tableSteps(n), stepsBefore[(size_t) n]) << "steps of block " << n + 1;
    }

    // Unlocking brings it back in.
    click(*randomizer().lockButtons[2]);
    // After unlocking, "XY" must move the third block's pad X again.
    click(*randomizer().modeButtons[0]);
    EXPECT_NE(value("x_ctl_2"), before[24]);
}

TEST_F(RandomizerTest, Controller85RandomizesOnceWithAnEditorAndNotWithout)
{
    // One gesture counter on a type in the first block and one on a sequencer setting in the last
    // block; one randomization begins each gesture once.
    GestureCounter type(*processor->parameters.getParameter("fx_type_ctl_0"));
    GestureCounter steps(*processor->parameters.getParameter("x_seq_steps_5"));
    const auto trigger = juce::MidiMessage::controllerEvent(1, 85, 127);

    // Two blocks in a row carry the controller: one trigger, one randomization, however often
    // the processor's timer looks for deferred work.
    renderMidiBlock(*processor, { trigger });
    renderMidiBlock(*processor, { trigger });
    // Extra looks for deferred work must not replay the trigger.
    for (int tick = 0; tick < 3; ++tick)
        processor->dispatchDeferredMidi();
    // Runs the message-thread work the dispatch posted, where the randomization is applied.
    testing_support::deliverPostedMessages();
    EXPECT_EQ(type.begins, 1);
    EXPECT_EQ(steps.begins, 1);

    close();
    const auto before = parameterValues();
    // Without an editor, an empty block then a trigger must leave every parameter as it was.
    renderMidiBlock(*processor, {});
    renderMidiBlock(*processor, { trigger });
    processor->dispatchDeferredMidi();
    testing_support::deliverPostedMessages();
    EXPECT_EQ(parameterValues(), before);

    // Nor does the trigger wait for the next editor.
    open();
    // A new editor must not pick up the trigger that arrived while none was open.
    processor->dispatchDeferredMidi();
    testing_support::tick(main());
    testing_support::deliverPostedMessages();
    EXPECT_EQ(parameterValues(), before);
}

TEST_F(RandomizerTest, LockButtonsWearTheirBlocksEffectColour)
{
    // Gives the second and fifth blocks distinct types; the first block stays on type 0.
    setParameter(*processor, "fx_type_ctl_1", 15.0f);
    setParameter(*processor, "fx_type_ctl_4", 9.0f);
    tick();

    juce::SharedResourcePointer<EffectsUIData> effects;
    juce::SharedResourcePointer<Quorvane::ColourScheme> scheme;
    // Each lock button uses its block's effect colour for the on-state fill and the off-state
    // text, the scheme's body colour when off, and black text when on.
    for (const auto& [n, type] : { std::pair { 0, 0 }, { 1, 15 }, { 4, 9 } })
    {
        const auto& button = *randomizer().lockButtons[(size_t) n];
        const auto colour = effects->colourOf(type);
        EXPECT_EQ(button.findColour(juce::TextButton::buttonOnColourId), colour) << n;
        EXPECT_EQ(button.findColour(juce::TextButton::textColourOffId), colour) << n;
        EXPECT_EQ(button.findColour(juce::TextButton::buttonColourId), (*scheme)[Quorvane::ColourScheme::randomizerBody]) << n;
        EXPECT_EQ(button.findColour(juce::TextButton::textColourOnId), juce::Colours::black) << n;
    }
    // Keeps the test meaningful: two blocks' buttons mixed up would pass if both types shared a
    // colour.
    EXPECT_NE(effects->colourOf(15), effects->colourOf(9));
}

//==============================================================================
// Preset strip

class PresetStripTest : public ControllerFixture
{
protected:
    PresetStripTest()
    {
        // A, B and D, with C missing so a later test can add it; notes.txt lacks the preset
        // extension and stays out of the list.
        presets.write("A.qvnp", presetDocument("A", 0.1f));
        presets.write("B.qvnp", presetDocument("B", 0.2f));
        presets.write("D.qvnp", presetDocument("D", 0.4f));
        presets.write("notes.txt", "not a preset");
    }

    juce::String shownName() { return footer().presetNameButton.getButtonText(); }
};

TEST_F(PresetStripTest, PreviousAndNextWrapAroundTheList)
{
    struct Case
    {
        const char* current;
        bool next;
        const char* loaded;
        float x;
    };
    // The ends wrap, and a current name not in the list (INIT) makes previous go to the last
    // preset and next to the first.
    const Case cases[] = {
        { "B", false, "A", 0.1f }, { "B", true, "D", 0.4f },     { "A", false, "D", 0.4f },
        { "D", true, "A", 0.1f },  { "INIT", false, "D", 0.4f }, { "INIT", true, "A", 0.1f },
    };
    for (const auto& c : cases)
    {
        // Sets only the name, without loading, so the walk starts from it.
        processor->presetsManager.setCurrentPresetName(c.current);
        click(c.next ? *footer().nextButton : *footer().previousButton);
        // The load is visible in the parameters at once; the footer shows the name only after a
        // tick.
        EXPECT_NEAR(value("x_ctl_0"), c.x, 1e-6f) << c.current << (c.next ? " next" : " previous");
        tick();
        EXPECT_EQ(shownName(), c.loaded) << c.current << (c.next ? " next" : " previous");
    }
}

TEST_F(PresetStripTest, MenuListsThePresetsAndLoadsTheChosenOne)
{
    processor->presetsManager.setCurrentPresetName("B");
    // Written after the fixture, so the listing must be refreshed by the click.
    presets.write("C.qvnp", presetDocument("C", 0.3f)); // appears on the next click

    click(footer().presetNameButton);
    // Returns true only if a menu was open, which proves the click showed it and returned without
    // blocking.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()); // shown without blocking the click
    testing_support::pumpMessages();
    EXPECT_EQ(value("x_ctl_0"), 0.0f); // dismissed: nothing loaded

    auto& controller = main().getPresetsController();
    EXPECT_EQ(controller.getPresetNames(), juce::StringArray({ "A", "B", "C", "D" }));

    juce::SharedResourcePointer<Quorvane::ColourScheme> scheme;
    const auto menu = controller.createPresetMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add(item.text);
        // Item ids are 1-based positions in the name list.
        EXPECT_EQ(item.itemID, texts.size());
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        // Only the current preset, B, carries the scheme's preset-item colour; the others keep a
        // default Colour.
        EXPECT_EQ(item.colour, item.text == "B" ? (*scheme)[Quorvane::ColourScheme::presetItem] : juce::Colour()) << item.text;
    }
    EXPECT_EQ(texts, controller.getPresetNames());

    // Id 4 loads D; id 0 points at no preset and must leave D's value in place.
    controller.presetMenuItemChosen(4);
    EXPECT_NEAR(value("x_ctl_0"), 0.4f, 1e-6f);
    controller.presetMenuItemChosen(0);
    EXPECT_NEAR(value("x_ctl_0"), 0.4f, 1e-6f);
}

TEST_F(PresetStripTest, AStoredNameThatIsNotTheFileNameIsShownAndRestartsTheWalk)
{
    // B's file now stores the name "Bee", which differs from its file name.
    presets.write("B.qvnp", presetDocument("Bee", 0.2f));
    auto& controller = main().getPresetsController();
    controller.refreshPresetsList();

    controller.presetMenuItemChosen(2); // "B"
    tick();
    EXPECT_EQ(shownName(), "Bee");

    // "Bee" is not a list name, so previous starts over from the end, as it does from INIT.
    click(*footer().previousButton);
    tick();
    EXPECT_EQ(shownName(), "D");

    controller.loadPreset(controller.presetNameToFile("B"));
    click(*footer().nextButton);
    tick();
    EXPECT_EQ(shownName(), "A");
}

TEST_F(PresetStripTest, NothingToLoadChangesNothing)
{
    // A file that stopped parsing after it was listed, then an empty folder.
    presets.write("D.qvnp", "<Quorvane_Saved_Data><unclosed>");
    processor->presetsManager.setCurrentPresetName("B");
    // Next from B reaches the broken D, which fails to load and leaves the current name at B.
    click(*footer().nextButton);
    EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), "B");

    for (auto name : { "A", "B", "D" })
        presets.folder().getChildFile(juce::String(name) + ".qvnp").deleteFile();
    for (auto* button : { footer().previousButton.get(), footer().nextButton.get() })
    {
        click(*button);
        EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), "B");
    }
    click(footer().presetNameButton);
    juce::PopupMenu::dismissAllActiveMenus();
    // An empty folder gives an empty menu, and block 0's X keeps its default.
    EXPECT_EQ(main().getPresetsController().createPresetMenu().getNumItems(), 0);
    EXPECT_EQ(value("x_ctl_0"), 0.0f);
}

TEST_F(PresetStripTest, SubFoldersFollowTheTopLevelAsSubMenusInTheWalkOrder)
{
    // Top level A, B, D (fixture); sub-folders in natural order, their presets likewise; the
    // program-change folder and hidden folders stay out; a name used twice is told apart by file.
    presets.write("Cat 2/W.qvnp", presetDocument("W", 0.51f));
    presets.write("Cat 2/A.qvnp", presetDocument("A", 0.52f));
    presets.write("Cat 10/Y.qvnp", presetDocument("Y", 0.53f));
    presets.write("Cat 10/notes.txt", "not a preset");
    // The true flag writes M into the program-change folder, which the walk and menu must leave
    // out.
    presets.write("M.qvnp", presetDocument("M", 0.6f), true);
    presets.write(".hidden/H.qvnp", presetDocument("H", 0.7f));
    // A folder with no presets gets no sub-menu.
    presets.folder().getChildFile("Empty").createDirectory();

    auto& controller = main().getPresetsController();
    controller.refreshPresetsList();
    const juce::StringArray walk { "A", "B", "D", "Cat 2/A", "Cat 2/W", "Cat 10/Y" };
    EXPECT_EQ(controller.getPresetNames(), walk);

    // The menu: top-level items, then one sub-menu per folder with presets; ids follow the walk.
    processor->presetsManager.setCurrentPresetName("W");
    const auto menu = controller.createPresetMenu();
    juce::StringArray shown;
    // The true argument makes the iterator descend into sub-menus, so their items follow their
    // header.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            shown.add("[" + item.text + "]");
            EXPECT_EQ(item.isTicked, item.text == "Cat 2") << item.text; // holds the current preset
            continue;
        }
        shown.add(item.text);
        // An item's id is its 1-based position in the walk; it shows only the part after the last
        // slash.
        EXPECT_EQ(walk[item.itemID - 1].fromLastOccurrenceOf("/", false, false), item.text);
    }
    EXPECT_EQ(shown, juce::StringArray({ "A", "B", "D", "[Cat 2]", "A", "W", "[Cat 10]", "Y" }));

    // Previous and next step through the same order across the folders and wrap.
    struct Case
    {
        int from; // position in the walk the current preset was loaded from
        bool next;
        float x;  // block 0's X of the preset expected
    };
    const Case cases[] = {
        { 2, true, 0.52f },  // D -> Cat 2/A
        { 3, false, 0.4f },  // Cat 2/A -> D, not the top-level A of the same name
        { 3, true, 0.51f },  // Cat 2/A -> Cat 2/W
        { 4, true, 0.53f },  // Cat 2/W -> Cat 10/Y
        { 5, true, 0.1f },   // Cat 10/Y wraps to A
        { 0, false, 0.53f }, // A wraps to Cat 10/Y
    };
    for (const auto& c : cases)
    {
        // Loads the walk entry at position from, making it current before stepping.
        controller.presetMenuItemChosen(c.from + 1);
        click(c.next ? *footer().nextButton : *footer().previousButton);
        EXPECT_NEAR(value("x_ctl_0"), c.x, 1e-6f) << walk[c.from] << (c.next ? " next" : " previous");
    }
}

TEST_F(PresetStripTest, AFactoryPresetLoadsFromItsCategoryLikeAnyOther)
{
    const auto& bank = Quorvane::FactoryBank::embedded();
    // Writes the embedded factory bank into the test's presets folder.
    ASSERT_TRUE(bank.restore(presets.folder(), *processor->settingsFile));
    auto& controller = main().getPresetsController();
    controller.refreshPresetsList();

    // Every category is a sub-menu after the user's presets.
    juce::StringArray subMenus;
    const auto menu = controller.createPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            subMenus.add(it.getItem().text);
    std::set<juce::String> categories;
    for (const auto& preset : bank.getPresets())
        categories.insert(preset.category);
    EXPECT_EQ(std::set<juce::String>(subMenus.begin(), subMenus.end()), categories);

    const auto& preset = bank.getPresets()[5];
    const auto position = controller.getPresetNames().indexOf(preset.category + "/" + preset.name);
    // The user's A, B and D come first, so any factory preset sits at position 3 or later.
    ASSERT_GE(position, 3);
    // A block left off its pad view before the load.
    processor->viewModes[2] = 1;
    controller.presetMenuItemChosen(position + 1);
    tick();
    EXPECT_EQ(shownName(), preset.name);
    EXPECT_EQ(processor->viewModes[2], 0); // as any preset load: every block back on its pad
    // The whole saved state must match the preset's document, not just the parameters checked
    // above.
    EXPECT_TRUE(processor->saveState(false, false)->isEquivalentTo(preset.readDocument().get(), false));
}

TEST_F(PresetStripTest, ProgramChangeWithTheEditorOpenShowsThePresetAndPadsAfterOneTick)
{
    presets.write("Low.qvnp", presetDocument("LOW", 0.6f), true);
    presets.write("High.qvnp", presetDocument("HIGH", 0.7f), true);
    // The new processor scans the program-change folder only after these files exist.
    reopenWithNewProcessor();

    // Alternates view modes 1 and 2 across the six blocks.
    for (int n = 0; n < 6; ++n)
        processor->viewModes[n] = 1 + n % 2;
    processor->viewModesChanged = true;
    tick();
    ASSERT_EQ(block(5).viewMode, 2);

    renderMidiBlock(*processor, { juce::MidiMessage::programChange(1, 1) }); // "Low", after "High"
    EXPECT_EQ(value("x_ctl_0"), 0.0f); // the audio thread only records it
    tick();

    EXPECT_NEAR(value("x_ctl_0"), 0.6f, 1e-6f);
    EXPECT_EQ(footer().presetNameButton.getButtonText(), "LOW");
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ(block(n).viewMode, 0) << n;
        EXPECT_EQ(processor->viewModes[n], 0) << n;
    }
}

//==============================================================================
// Configuration menu

class ConfigMenuTest : public ControllerFixture
{
protected:
    ConfigMenuController& controller() { return main().getConfigMenuController(); }

    /** Picks an entry, given as "SUBMENU/ENTRY" or "ENTRY", by its item id. */
    void choose(const juce::String& path)
    {
        // An ASSERT inside a helper returns only from choose(); the test goes on.
        const auto id = itemID(controller().createMenu(), path);
        ASSERT_GT(id, 0) << path;
        controller().menuItemChosen(id);
    }

    // Follows the path one level per slash; returns -1 for a disabled entry or a missing path. A
    // text match without a sub-menu, while more path remains, keeps searching.
    static int itemID(const juce::PopupMenu& menu, const juce::String& path)
    {
        const auto first = path.upToFirstOccurrenceOf("/", false, false);
        const auto rest = path.fromFirstOccurrenceOf("/", false, false);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.text != first)
                continue;
            if (rest.isEmpty())
                return item.isEnabled ? item.itemID : -1;
            if (item.subMenu != nullptr)
                return itemID(*item.subMenu, rest);
        }
        return -1;
    }

    // Each test's own folder: two test programs at once must not share (and delete) it.
    testing_support::TemporaryFolder scratchFolder { "quorvane-maps" };
    // Initialised from scratchFolder, which is declared just above and so built first.
    const juce::File scratch = scratchFolder.get();
};

TEST_F(ConfigMenuTest, MenuHasTheEntriesInOrderAndADisabledVersion)
{
    const auto menu = controller().createMenu();
    juce::StringArray top;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        top.add(item.text);
        if (item.text == "MIDI")
        {
            ASSERT_NE(item.subMenu, nullptr);
            juce::StringArray sub;
            for (juce::PopupMenu::MenuItemIterator s(*item.subMenu); s.next();)
                sub.add(s.getItem().text);
            EXPECT_EQ(sub, juce::StringArray({ "LOAD MIDI MAP", "SAVE MIDI MAP" }));
        }
        if (item.text.startsWith("Quorvane"))
        {
            // The version line has id 1000 and is disabled; choosing 1000 later must do nothing.
            EXPECT_EQ(item.itemID, 1000);
            EXPECT_FALSE(item.isEnabled);
        }
    }
    EXPECT_EQ(top, juce::StringArray({ "DEACTIVATE ALL SEQUENCES", "RESET SETTINGS TO DEFAULT",
                                        "SAVE CURRENT STATE AS DEFAULT", "MIDI", "OPEN PRESETS FOLDER",
                                        "RESTORE FACTORY PRESETS", "GO TO PREFERENCES FILE", "Quorvane v 1.4.0" }));

    // The button opens it without blocking; closing it unchosen does nothing.
    const auto before = parameterValues();
    click(*footer().menuButton);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    testing_support::pumpMessages();
    controller().menuItemChosen(1000);
    EXPECT_EQ(parameterValues(), before);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(dialogs.revealed.isEmpty());
}

TEST_F(ConfigMenuTest, ResetSetsDefaultsAndEmptySequencesAndKeepsTheMap)
{
    // A mapping made before the reset, to show that reset keeps it.
    mapController(21, "x_ctl_4");
    moveEveryParameter();
    setAllSteps(0.7f);
    processor->presetsManager.setCurrentPresetName("Mine");
    // The views took the steps on the tick inside setAllSteps.
    ASSERT_EQ(block(3).ySteps[15], 0.7f);

    choose("RESET SETTINGS TO DEFAULT");
    for (auto* p : processor->getParameters())
        EXPECT_NEAR(p->getValue(), p->getDefaultValue(), 1e-6f) << p->getName(64);
    // The processor tables are emptied at once; the views follow only after a tick.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(tableSteps(n), std::vector<float>(32, 0.0f)) << n;

    tick();
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ(block(n).xSteps, std::vector<float>(16, 0.0f)) << n;
        EXPECT_EQ(block(n).ySteps, std::vector<float>(16, 0.0f)) << n;
    }
    EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), "Mine");

    // The kept mapping still drives x_ctl_4, and value 127 takes it to 1.0.
    renderMidiBlock(*processor, { juce::MidiMessage::controllerEvent(1, 21, 127) });
    EXPECT_EQ(value("x_ctl_4"), 1.0f);
}

TEST_F(ConfigMenuTest, DeactivatingSequencesTurnsOffTheTwelveSwitchesOnly)
{
    moveEveryParameter();
    setAllSteps(0.3f);
    for (int n = 0; n < 6; ++n)
    {
        // All twelve sequence switches are turned on first, so switching them off shows.
        setParameter(*processor, processor->slotIDs[(size_t) n].xSequence.active, 1.0f);
        setParameter(*processor, processor->slotIDs[(size_t) n].ySequence.active, 1.0f);
    }
    const auto before = parameterValues();

    choose("DEACTIVATE ALL SEQUENCES");
    tick();

    const auto after = parameterValues();
    const auto& all = processor->getParameters();
    int switchedOff = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(all[(int) i])->getParameterID();
        // Only IDs containing "seq_active_" may change; every other parameter must keep its value.
        if (id.contains("seq_active_"))
        {
            EXPECT_EQ(after[i], 0.0f) << id;
            ++switchedOff;
        }
        else
        {
            EXPECT_EQ(after[i], before[i]) << id;
        }
    }
    EXPECT_EQ(switchedOff, 12);
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ(tableSteps(n), std::vector<float>(32, 0.3f));
        // The view's second switch in each block must also show the sequence off.
        EXPECT_FALSE(main().getEffectChain().metaComponents[(size_t) n]->switches[1]->getToggleState()) << n;
    }
}

TEST_F(ConfigMenuTest, SavedDefaultIsWhereTheNextInstanceStarts)
{
    setParameter(*processor, "fx_type_ctl_2", 15.0f);
    setParameter(*processor, "Dry_Wet", 40.0f);
    // Written straight into the table, so the default must save step data too.
    processor->xSequenceData[2][7] = 0.75f;

    choose("SAVE CURRENT STATE AS DEFAULT");
    EXPECT_EQ(processor->presetsManager.getCurrentPresetName(), "User_Default");
    tick();
    EXPECT_EQ(footer().presetNameButton.getButtonText(), "User_Default");
    main().getPresetsController().refreshPresetsList();
    EXPECT_EQ(main().getPresetsController().getPresetNames(), juce::StringArray("User_Default"));

    // A processor built now must start from the saved default without any further call.
    Quorvane::PluginProcessor next;
    EXPECT_EQ(next.presetsManager.getCurrentPresetName(), "User_Default");
    EXPECT_EQ(next.parameters.getRawParameterValue("fx_type_ctl_2")->load(), 15.0f);
    EXPECT_NEAR(next.parameters.getRawParameterValue("Dry_Wet")->load(), 40.0f, 1e-4f);
    EXPECT_EQ(next.xSequenceData[2][7].load(), 0.75f);
}

TEST_F(ConfigMenuTest, SavedMapLoadsBackTheSameMappings)
{
    mapController(21, "x_ctl_0");
    // CC 7 is mapped to two parameters, so one controller must drive both after the reload.
    mapController(7, "y_ctl_3");
    mapController(7, "x_ctl_5");
    const auto saved = mapText();

    choose("MIDI/SAVE MIDI MAP");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // A copy: the load request pushed later may reallocate the vector and leave a reference
    // dangling.
    const auto save = dialogs.requests.back();
    EXPECT_TRUE(save.saving);
    EXPECT_EQ(save.title, "Save MIDI Map");
    EXPECT_EQ(save.pattern, "*.mpcc");
    EXPECT_EQ(save.startFolder, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    const auto file = scratch.getChildFile("live.mpcc");
    dialogs.answer(file);
    ASSERT_TRUE(file.existsAsFile());

    // The map is changed before loading, so the load has to replace it rather than leave it
    // untouched.
    processor->ccMapper.clearCCMapping("x_ctl_0");
    processor->ccMapper.clearCCMapping("y_ctl_3");
    mapController(9, "x_ctl_1");
    ASSERT_NE(mapText(), saved);

    choose("MIDI/LOAD MIDI MAP");
    ASSERT_EQ(dialogs.requests.size(), 2u);
    const auto& load = dialogs.requests.back();
    EXPECT_FALSE(load.saving);
    EXPECT_EQ(load.title, "Load MIDI Map");
    EXPECT_EQ(load.pattern, "*.mpcc");
    EXPECT_EQ(load.startFolder, save.startFolder);
    dialogs.answer(file);
    EXPECT_EQ(mapText(), saved);

    // After loading, CC 7 drives both of its parameters, and the mapping to CC 9 is gone.
    renderMidiBlock(*processor, { juce::MidiMessage::controllerEvent(1, 7, 127) });
    EXPECT_EQ(value("y_ctl_3"), 1.0f);
    EXPECT_EQ(value("x_ctl_5"), 1.0f);
    EXPECT_NE(value("x_ctl_1"), 1.0f);
}

TEST_F(ConfigMenuTest, CancelledOrUnreadableChoicesChangeNothing)
{
    mapController(21, "x_ctl_0");
    const auto map = mapText();
    scratch.createDirectory();
    const auto garbage = scratch.getChildFile("garbage.mpcc");
    // Truncated XML, then a well-formed document of the wrong kind.
    garbage.replaceWithText("<Quorvane_MIDI_MAP><x_ctl_2 cc=");
    const auto otherDocument = scratch.getChildFile("preset.mpcc");
    otherDocument.replaceWithText(presetDocument("X", 0.5f));

    struct Case
    {
        const char* entry;
        juce::File answer;
    };
    const Case cases[] = {
        { "MIDI/LOAD MIDI MAP", {} },
        { "MIDI/LOAD MIDI MAP", garbage },
        { "MIDI/LOAD MIDI MAP", otherDocument },
        { "MIDI/SAVE MIDI MAP", {} },
    };
    for (const auto& c : cases)
    {
        // Counts files recursively, so a cancelled save that still wrote something would show.
        const auto filesBefore = scratch.findChildFiles(juce::File::findFilesAndDirectories, true).size();
        choose(c.entry);
        dialogs.answer(c.answer);
        EXPECT_EQ(mapText(), map) << c.entry << " " << c.answer.getFileName();
        EXPECT_EQ(scratch.findChildFiles(juce::File::findFilesAndDirectories, true).size(), filesBefore) << c.entry;
    }
    // A failed load leaves its source file untouched.
    EXPECT_EQ(garbage.loadFileAsString(), "<Quorvane_MIDI_MAP><x_ctl_2 cc=");
}

TEST_F(ConfigMenuTest, ChoosersAnsweredAfterTheEditorClosedAreSafe)
{
    mapController(21, "x_ctl_0");
    const auto saved = mapText();
    const auto file = scratch.getChildFile("late.mpcc");
    choose("MIDI/SAVE MIDI MAP");
    choose("MIDI/LOAD MIDI MAP");
    // The callbacks are moved out so they can be answered after the editor that asked is gone.
    auto requests = std::move(dialogs.requests);
    close();
    processor->ccMapper.clearCCMapping("x_ctl_0");

    // A confirmed save still writes the map as it was when the user asked for it; a load has
    // no editor left to act for.
    requests[0].callback(file);
    ASSERT_TRUE(file.existsAsFile());
    // The load reaches no editor, so the cleared map stays cleared until the file is loaded
    // directly.
    requests[1].callback(file);
    EXPECT_NE(mapText(), saved);
    processor->ccMapper.loadMapFromFile(file);
    EXPECT_EQ(mapText(), saved);
}

TEST_F(ConfigMenuTest, RevealEntriesShowThePresetsFolderAndTheSettingsFile)
{
    choose("OPEN PRESETS FOLDER");
    choose("GO TO PREFERENCES FILE");
    // Both reveals go through the fake, and no chooser is opened.
    ASSERT_EQ(dialogs.revealed.size(), 2);
    EXPECT_EQ(dialogs.revealed[0], presets.folder());
    EXPECT_EQ(dialogs.revealed[1], Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile());
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(ConfigMenuTest, RestoreFactoryPresetsWritesBackTheMissingOnesOnly)
{
    // The fixture starts as a returning user who deleted the whole bank; one preset of the same
    // name as a factory one is the user's own.
    const auto& bank = Quorvane::FactoryBank::embedded();
    // The second factory preset's path now holds a user's own file, which a restore must leave as
    // it is.
    const auto& mine = bank.getPresets()[1];
    mine.fileIn(presets.folder()).getParentDirectory().createDirectory();
    mine.fileIn(presets.folder()).replaceWithText(presetDocument("Mine", 0.5f));
    const auto before = parameterValues();

    choose("RESTORE FACTORY PRESETS");
    for (const auto& preset : bank.getPresets())
        EXPECT_TRUE(preset.fileIn(presets.folder()).existsAsFile()) << preset.name;
    EXPECT_EQ(mine.fileIn(presets.folder()).loadFileAsString(), presetDocument("Mine", 0.5f));
    EXPECT_EQ(parameterValues(), before); // the current state is not touched

    // Done again after deleting one: that one comes back, nothing else changes.
    const auto& deleted = bank.getPresets().back();
    deleted.fileIn(presets.folder()).deleteFile();
    choose("RESTORE FACTORY PRESETS");
    EXPECT_TRUE(deleted.fileIn(presets.folder()).existsAsFile());
    EXPECT_EQ(mine.fileIn(presets.folder()).loadFileAsString(), presetDocument("Mine", 0.5f));
}

//==============================================================================
// The real dialogs

bool onPath(const juce::String& program)
{
    // Splits PATH on ':', the separator on POSIX systems.
    for (const auto& folder : juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
        if (juce::File(folder).getChildFile(program).existsAsFile())
            return true;
    return false;
}

TEST(DesktopFileDialogsTest, ChoosersReturnAtOnceAndReportACancelAsNoFile)
{
    // External chooser programs would open instead of a modal JUCE component, so there would be
    // nothing here to cancel.
    if (onPath("zenity") || onPath("kdialog"))
        GTEST_SKIP() << "the platform's choosers run as programs of their own here";

    DesktopFileDialogs dialogs;
    using Launch = void (DesktopFileDialogs::*)(const juce::String&, const juce::File&, const juce::String&,
                                                FileDialogs::FileCallback);
    for (const Launch launch : { &DesktopFileDialogs::chooseFileToOpen, &DesktopFileDialogs::chooseFileToSave })
    {
        // An optional, so "no callback yet" differs from "called back with an empty File".
        std::optional<juce::File> result;
        (dialogs.*launch)("Choose", juce::File::getSpecialLocation(juce::File::tempDirectory), "*.mpcc",
                          [&result](const juce::File& file) { result = file; });
        // The launch returns before any answer, as an asynchronous chooser must.
        EXPECT_FALSE(result.has_value());

        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE(dialog, nullptr);
        dialog->exitModalState(0); // what its Cancel button does
        EXPECT_TRUE(testing_support::runMessageLoopUntil([&result] { return result.has_value(); }));
        // The sentinel makes a missing answer fail visibly; a cancel must arrive as a
        // default-constructed File.
        EXPECT_EQ(result.value_or(juce::File("/unanswered")), juce::File());
    }
}

} // namespace
