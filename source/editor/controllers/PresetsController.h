#pragma once

#include "editor/views/FooterView.h"
#include "gui/Colours.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Quorvane
{

/** The footer's preset strip: the name button opens the list of presets, previous and next
    step through it with wrap-around. The list is read from disk on every use: the presets at
    the top of the presets folder, then one sub-menu per sub-folder (the factory categories and
    the user's own), in the order the arrows walk. */
class PresetsController : public juce::Button::Listener
{
public:
    PresetsController(PluginProcessor& processor, FooterView& footer);
    ~PresetsController() override;

    void buttonClicked(juce::Button*) override;

    void refreshPresetsList();
    /** The list in walk order. */
    const std::vector<PresetsManager::Entry>& getPresetList() const { return presets; }
    /** The list's presets as "Name" (top level) or "Category/Name", in walk order. */
    juce::StringArray getPresetNames() const;
    /** The file of a top-level preset. */
    juce::File presetNameToFile(const juce::String& name) const;
    void loadPreset(const juce::File& file);

    /** The preset menu for the current list: item id = position in the walk + 1, the top-level
        presets first, then a sub-menu per category; the current preset coloured. */
    juce::PopupMenu createPresetMenu() const;
    /** What the preset menu does with its result: 0 (dismissed) nothing, r loads preset r - 1. */
    void presetMenuItemChosen(int result);

private:
    void loadPresetAt(int index);
    void step(int direction);
    /** Position of the current preset in the list: the entry it was loaded from while the name
        still matches, else the first entry of that name; -1 if none. */
    int currentIndex() const;

    PluginProcessor& processor;
    FooterView& footer;
    juce::SharedResourcePointer<ColourScheme> colourScheme;
    std::vector<PresetsManager::Entry> presets;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetsController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetsController)
};

} // namespace Quorvane
