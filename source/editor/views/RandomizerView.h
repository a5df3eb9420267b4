#pragma once

#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Quorvane
{

/** The randomizer's buttons: "XY", "FX", "SEQ", "ALL" in a 2 x 2 grid above a row of six lock
    toggles, one per effect block (on = block included). Passive: RandomizerController listens. */
class RandomizerView : public juce::Component
{
public:
    static constexpr int numModeButtons = 4;
    static constexpr int numLockButtons = 6;

    RandomizerView();

    void paint(juce::Graphics&) override;
    void resized() override;

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    std::vector<std::unique_ptr<juce::TextButton>> modeButtons;
    std::vector<std::unique_ptr<juce::TextButton>> lockButtons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RandomizerView)
};

} // namespace Quorvane
