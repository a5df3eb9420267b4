#pragma once

#include "editor/views/EffectsUIData.h"
#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    /** Tells the picker that help was asked for. */
    juce::ChangeBroadcaster changeBroadcaster;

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
class EffectPickerView : public juce::Component,
                         public juce::ChangeListener
{
    juce::SharedResourcePointer<ColourScheme> colourScheme;
    juce::SharedResourcePointer<EffectsUIData> effectsUIData;

public:
    EffectPickerView();
    ~EffectPickerView() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    /** The tile of an effect type, or nullptr. */
    EffectMiniature* findMiniature(int effectIndex) const;

    std::vector<std::vector<std::unique_ptr<EffectMiniature>>> rows;
    HelpPanel helpPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectPickerView)
};

} // namespace Quorvane
