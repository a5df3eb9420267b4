#pragma once

#include "gui/Colours.h"
#include "gui/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorvane
{

/** The bottom strip: word mark, the preset name between previous and next buttons, the
    configuration menu button and the maker's logo. Passive: the controllers listen. */
class FooterView : public juce::Component
{
public:
    FooterView();

    void paint(juce::Graphics&) override;
    void resized() override;

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    juce::TextButton presetNameButton;
    std::unique_ptr<IconButton> previousButton, nextButton, menuButton;

private:
    std::unique_ptr<juce::Drawable> wordMark, makerLogo;
    juce::Rectangle<float> wordMarkArea, makerLogoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FooterView)
};

} // namespace Quorvane
