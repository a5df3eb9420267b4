#pragma once

#include "editor/views/EffectsUIData.h"
#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Quorvane
{

/** A tile of the picker: dragged onto a block it loads its effect there; an alt-click asks
    for the effect's help. */
class EffectMiniature : public juce::Component
{
    juce::SharedResourcePointer<EffectsUIData> effectsUIData;

public:
    EffectMiniature(const juce::String& name, juce::Colour colour, int effectIndex);

    void paint(juce::Graphics&) override;
    void resized() override {}
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;

    const juce::String name;
    const juce::Colour colour;
    const int effectIndex;
    /** Called when help is asked for, before the mouse handler returns. */
    std::function<void()> onHelpRequested;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectMiniature)
};

/** A dark overlay with an effect's description; any click on it hides it. */
class HelpPanel : public juce::Component
{
public:
    HelpPanel();
    void resized() override;

    juce::Label textLabel;
    juce::TextButton dismissButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpPanel)
};

/** The strip of effect tiles, one row per effect group. */
class EffectPickerView : public juce::Component
{
    juce::SharedResourcePointer<ColourScheme> colourScheme;
    juce::SharedResourcePointer<EffectsUIData> effectsUIData;

public:
    EffectPickerView();

    void paint(juce::Graphics&) override;
    void resized() override;
    /** Shows an effect's description over the tiles. */
    void showHelp(int effectIndex);

    /** The tile of an effect type, or nullptr. */
    EffectMiniature* findMiniature(int effectIndex) const;

    std::vector<std::vector<std::unique_ptr<EffectMiniature>>> rows;
    HelpPanel helpPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectPickerView)
};

} // namespace Quorvane
