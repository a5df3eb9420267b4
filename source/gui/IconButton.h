#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorvane
{

/** A button showing a white icon, and the same icon in the look and feel's
    TextButton::textColourOnId colour while pressed or disabled. */
class IconButton : public juce::DrawableButton
{
public:
    IconButton(std::unique_ptr<juce::Drawable> normal, std::unique_ptr<juce::Drawable> highlight);

    /** Convenience: both drawings parsed from the same SVG data. */
    static std::unique_ptr<IconButton> fromSvg(const void* data, size_t size);

    void lookAndFeelChanged() override;

    juce::Colour getHighlightColour() const { return highlightColour; }

private:
    void applyImages();

    std::unique_ptr<juce::Drawable> normalImage, highlightImage;
    juce::Colour highlightColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

} // namespace Quorvane
