#pragma once

#include "editor/views/FooterView.h"
#include "gui/QuorvaneColorScheme.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The footer's preset strip: the name button opens the list of presets, previous and next
    step through it with wrap-around. The list is read from disk on every use. */
class PresetsController : public juce::Button::Listener
{
public:
    PresetsController(QuorvaneAudioProcessor& processor, FooterView& footer);
    ~PresetsController() override;

    void buttonClicked(juce::Button*) override;

    void refreshPresetsList();
    const juce::StringArray& getPresetNames() const { return presetNames; }
    juce::File presetNameToFile(const juce::String& name) const;
    void loadPreset(const juce::File& file);

    /** The preset menu for the current list: item id = position + 1, the current preset
        coloured. */
    juce::PopupMenu createPresetMenu() const;
    /** What the preset menu does with its result: 0 (dismissed) nothing, r loads preset r - 1. */
    void presetMenuItemChosen(int result);

private:
    void loadPresetAt(int index);
    void step(int direction);

    QuorvaneAudioProcessor& processor;
    FooterView& footer;
    juce::SharedResourcePointer<QuorvaneColorScheme> colourScheme;
    juce::StringArray presetNames;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetsController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetsController)
};
