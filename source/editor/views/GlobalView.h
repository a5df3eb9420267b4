#pragma once

#include "editor/views/OutputScopeView.h"
#include "editor/views/RandomizerView.h"
#include "gui/Colours.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Quorvane
{

/** The strip above the footer: randomizer on the left, the output display in the middle and
    the "MASTER" knobs on the right. */
class GlobalView : public juce::Component
{
public:
    /** A rotary knob with its name above it. */
    struct NamedKnob
    {
        void initialize(juce::Component& parent, bool bipolar, juce::Colour knobColour, juce::Colour textColour,
                        const juce::String& name);

        juce::Slider slider;
        juce::Label label;
    };

    /** The output display draws what its source hands it. */
    explicit GlobalView(OutputScopeView::PointSource outputPoints);

    void paint(juce::Graphics&) override;
    void resized() override;

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    OutputScopeView outputDisplay;
    RandomizerView randomizerView;
    NamedKnob inputKnob, outputKnob, dryWetKnob;

private:
    juce::Rectangle<int> masterArea;
    juce::Rectangle<int> displayArea;
    juce::Label randomLabel;
    juce::Label masterLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalView)
};

} // namespace Quorvane
