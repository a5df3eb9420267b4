#pragma once

#include "editor/views/EffectBlockComponent.h"
#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Quorvane
{

/** The strip under a block: the "PAD", "X" and "Y" tabs, the two sequencer switches and
    the effect's name, which doubles as the block's bypass switch. */
class EffectBlockMetaComponent : public juce::Component
{
    juce::SharedResourcePointer<ColourScheme> colourScheme;

public:
    enum Switch
    {
        bypassSwitch = 0,
        xActiveSwitch = 1,
        yActiveSwitch = 2
    };

    EffectBlockMetaComponent();

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Colours the tabs' texts for the current view mode and block colour. */
    void updateTabColours();
    /** Gives the switches their colours for the current block colour. */
    void updateSwitchColours();

    std::vector<std::unique_ptr<juce::ShapeButton>> switches; // bypass, X on, Y on
    std::vector<std::unique_ptr<juce::Label>> tabLabels;      // "PAD", "X", "Y"
    std::vector<std::unique_ptr<juce::TextButton>> tabButtons;
    juce::Label nameLabel;
    juce::Colour blockColour { 0 };
    int viewMode = 0;

private:
    juce::Path switchShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectBlockMetaComponent)
};

/** The six blocks of the chain side by side, each with its strip below. */
class EffectChainView : public juce::Component
{
    juce::SharedResourcePointer<ColourScheme> colourScheme;

public:
    static constexpr int numBlocks = 6;

    EffectChainView();

    void paint(juce::Graphics&) override;
    void resized() override;

    std::vector<std::unique_ptr<EffectBlockComponent>> blocks;
    std::vector<std::unique_ptr<EffectBlockMetaComponent>> metaComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectChainView)
};

} // namespace Quorvane
