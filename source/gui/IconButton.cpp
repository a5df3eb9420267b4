/*
 * Shows an icon in its own colours and keeps a second copy recoloured to the look and feel's
 * TextButton::textColourOnId, or black when the look leaves it unset. The copy replaces white at
 * construction and is updated on each look and feel change. DrawableButton gets the normal drawing
 * for up and the copy for down and disabled.
 */
#include "gui/IconButton.h"

namespace Quorvane
{

namespace
{
    juce::Colour highlightColourOf(juce::LookAndFeel& lf)
    {
        return lf.isColourSpecified(juce::TextButton::textColourOnId) ? lf.findColour(juce::TextButton::textColourOnId)
                                                                      : juce::Colours::black;
    }
} // namespace

IconButton::IconButton(std::unique_ptr<juce::Drawable> normal, std::unique_ptr<juce::Drawable> highlight)
    : juce::DrawableButton("icon_button", juce::DrawableButton::ImageOnButtonBackground),
      normalImage(std::move(normal)),
      highlightImage(std::move(highlight))
{
    highlightColour = highlightColourOf(getLookAndFeel());
    if (highlightImage != nullptr)
        highlightImage->replaceColour(juce::Colours::white, highlightColour);
    applyImages();
}

std::unique_ptr<IconButton> IconButton::fromSvg(const void* data, size_t size)
{
    return std::make_unique<IconButton>(juce::Drawable::createFromImageData(data, size),
                                               juce::Drawable::createFromImageData(data, size));
}

void IconButton::lookAndFeelChanged()
{
    const auto colour = highlightColourOf(getLookAndFeel());
    // The last colour applied is replaced, not white, because white was already swapped out of
    // this drawing.
    if (highlightImage != nullptr)
        highlightImage->replaceColour(highlightColour, colour);
    highlightColour = colour;
    applyImages();
}

void IconButton::applyImages()
{
    setImages(normalImage.get(), nullptr, highlightImage.get(), highlightImage.get());
}

} // namespace Quorvane
