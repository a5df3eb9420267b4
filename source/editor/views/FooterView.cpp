/*
 * Builds the footer's buttons and logos from embedded SVG data and places them in three bands. The
 * word mark takes the left third, the previous, preset name, next and menu buttons sit in the
 * middle, and the maker's logo is on the right.
 */
#include "editor/views/FooterView.h"

#include <BinaryData.h>

namespace Quorvane
{

FooterView::FooterView()
    : previousButton(IconButton::fromSvg(BinaryData::left_icon_svg, BinaryData::left_icon_svgSize)),
      nextButton(IconButton::fromSvg(BinaryData::right_icon_svg, BinaryData::right_icon_svgSize)),
      menuButton(IconButton::fromSvg(BinaryData::menu_icon_svg, BinaryData::menu_icon_svgSize)),
      wordMark(juce::Drawable::createFromImageData(BinaryData::Quorvane_Logo_svg, BinaryData::Quorvane_Logo_svgSize)),
      makerLogo(juce::Drawable::createFromImageData(BinaryData::VS_Typo_Light_svg, BinaryData::VS_Typo_Light_svgSize))
{
    presetNameButton.setButtonText("INIT");
    addAndMakeVisible(presetNameButton);
    addAndMakeVisible(*previousButton);
    addAndMakeVisible(*nextButton);
    addAndMakeVisible(*menuButton);
}

void FooterView::paint(juce::Graphics& g)
{
    g.fillAll(Palette::darkGrey);
    // createFromImageData gives null when its data cannot be parsed, so each drawable is drawn
    // only when present.
    if (wordMark != nullptr)
        wordMark->drawWithin(g, wordMarkArea, juce::RectanglePlacement::centred, 1.0f);
    if (makerLogo != nullptr)
        makerLogo->drawWithin(g, makerLogoArea, juce::RectanglePlacement::centred, 1.0f);
}

void FooterView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int t = W / 3;
    wordMarkArea = juce::Rectangle<int>(0, (H - 20) / 2, t, 20).toFloat();

    const int r = W - t;
    const int m = r / 2;
    makerLogoArea = juce::Rectangle<int>(W - m, (H - 24) / 2, m, 24).toFloat();

    // The 280 pixel group (24 + 8 + 216 + 8 + 24) is centred between the word mark and the logo.
    // For W = 900: t = 300, m = 300 and x = 310, so the name is at 342, next at 566 and menu at
    // 598.
    const int x = t + (r - m - 280) / 2;
    const int y = (H - 24) / 2;
    previousButton->setBounds(x, y, 24, 24);
    presetNameButton.setBounds(x + 32, y, 216, 24);
    nextButton->setBounds(x + 256, y, 24, 24);
    menuButton->setBounds(nextButton->getBounds().withX(nextButton->getRight() + 8));
}

} // namespace Quorvane
