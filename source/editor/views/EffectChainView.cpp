/*
 * Lays out six square effect blocks in a row, each above a strip of tabs, switches and the
 * effect's name. The strip builds a switch, a tab label and an invisible tab button for each index
 * 0 to 2, matching its Switch enum, and resized stacks them so each one takes its own clicks. The
 * strip reads its blockColour and viewMode fields only in paint and the two update methods, so a
 * caller that writes them must call those methods and repaint.
 */
#include "editor/views/EffectChainView.h"

namespace Quorvane
{

EffectBlockMetaComponent::EffectBlockMetaComponent()
{
    // A circle of diameter 10 in four cubic segments.
    switchShape.startNewSubPath(5.0f, 0.0f);
    // Each control point sits 2.75 from its end point, 0.55 of the radius 5, which keeps the curve
    // close to a true circle.
    switchShape.cubicTo(7.75f, 0.0f, 10.0f, 2.25f, 10.0f, 5.0f);
    switchShape.cubicTo(10.0f, 7.75f, 7.75f, 10.0f, 5.0f, 10.0f);
    switchShape.cubicTo(2.25f, 10.0f, 0.0f, 7.75f, 0.0f, 5.0f);
    switchShape.cubicTo(0.0f, 2.25f, 2.25f, 0.0f, 5.0f, 0.0f);
    switchShape.closeSubPath();

    const auto white = (*colourScheme)[ColourScheme::text];
    const char* tabTexts[] = { "PAD", "X", "Y" };
    for (int i = 0; i < 3; ++i)
    {
        // Once toggled, a switch draws in its on colours. Until updateSwitchColours runs, every
        // state uses the text colour.
        auto& button = switches.emplace_back(std::make_unique<juce::ShapeButton>("BYP" + juce::String(i), white, white, white));
        button->setShape(switchShape, false, true, false);
        button->shouldUseOnColours(true);
        button->setClickingTogglesState(true);

        auto& label = tabLabels.emplace_back(std::make_unique<juce::Label>(juce::String(), tabTexts[i]));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setFont(juce::Font(12.0f));

        auto& tab = tabButtons.emplace_back(std::make_unique<juce::TextButton>());

        addAndMakeVisible(*button);
        addAndMakeVisible(*label);
        addAndMakeVisible(*tab);
        // The label shows the tab; the button on top of it only takes the click.
        tab->setAlpha(0.0f);
    }

    addAndMakeVisible(nameLabel);
    nameLabel.setFont(juce::Font(14.0f));
    nameLabel.setColour(juce::Label::backgroundColourId, (*colourScheme)[ColourScheme::nameBackground]);
    nameLabel.setColour(juce::Label::textColourId, (*colourScheme)[ColourScheme::nameText]);
    nameLabel.setJustificationType(juce::Justification::centred);

    updateTabColours();
    repaint();
}

void EffectBlockMetaComponent::updateTabColours()
{
    for (int i = 0; i < (int) tabLabels.size(); ++i)
        tabLabels[(size_t) i]->setColour(juce::Label::textColourId, i == viewMode ? blockColour : (*colourScheme)[ColourScheme::text]);
}

void EffectBlockMetaComponent::updateSwitchColours()
{
    const auto white = (*colourScheme)[ColourScheme::text];
    for (auto& button : switches)
    {
        // Off, a switch is drawn in the text colour and shows blockColour only while pressed. On,
        // it is filled with blockColour and turns to the text colour while pressed.
        button->setColours(white, white, blockColour);
        button->setOnColours(blockColour, blockColour, white);
    }
}

void EffectBlockMetaComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // a is the width inside the 2 pixel borders and t is a third of it. For a width of 150: a =
    // 146 and t = 48, so the tabs start at x 3, 51 and 99 and are 46, 46 and 48 wide, the last one
    // taking the remainder.
    const int a = juce::jmax(w - 4, 0);
    const int t = a / 3;
    const int u = juce::jmax(t - 2, 0);

    nameLabel.setBounds(2, 36, a, juce::jmax(h - 38, 0));

    const juce::Rectangle<int> tabs[] = { { 3, 3, u, 28 }, { t + 3, 3, u, 28 }, { 2 * t + 3, 3, juce::jmax(a - 2 * t - 2, 0), 28 } };
    for (size_t i = 0; i < 3; ++i)
    {
        tabLabels[i]->setBounds(tabs[i]);
        tabButtons[i]->setBounds(tabs[i]);
    }

    // The bypass switch is invisible and covers the effect's name: a click on the name toggles it.
    switches[0]->setBounds(nameLabel.getBounds());
    switches[0]->setAlpha(0.0f);
    // The tab buttons and the name label are added after the switches. Without toFront, the
    // transparent component on top would take the switch's clicks.
    switches[0]->toFront(false);

    for (size_t i = 1; i < 3; ++i)
    {
        const auto& tab = tabs[i];
        // The switch is 9 pixels square, 3 pixels in from the tab's right edge and centred
        // vertically: (28 - 9) / 2 = 9 below the tab's top.
        switches[i]->setBounds(tab.getRight() - 12, tab.getY() + (tab.getHeight() - 9) / 2, 9, 9);
        switches[i]->toFront(false);
    }
}

void EffectBlockMetaComponent::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(juce::Colours::black);
    g.setColour((*colourScheme)[ColourScheme::stripBackground]);
    g.fillRect(2, 2, juce::jmax(w - 4, 0), juce::jmax(h - 4, 0));

    for (int i = 0; i < (int) tabLabels.size(); ++i)
    {
        const auto bounds = tabLabels[(size_t) i]->getBounds();
        g.setColour(i == viewMode ? blockColour : (*colourScheme)[ColourScheme::tabUnderline]);
        // Each tab label gets a 2 pixel underline, drawn in blockColour for the current view mode.
        g.fillRect(bounds.getX(), bounds.getBottom(), bounds.getWidth(), 2);
    }
}

//==============================================================================
EffectChainView::EffectChainView()
{
    for (int i = 0; i < numBlocks; ++i)
    {
        auto& block = blocks.emplace_back(std::make_unique<EffectBlockComponent>());
        auto& meta = metaComponents.emplace_back(std::make_unique<EffectBlockMetaComponent>());
        addAndMakeVisible(*block);
        addAndMakeVisible(*meta);
    }
}

void EffectChainView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void EffectChainView::resized()
{
    // Each block is a c by c square, and its strip fills the height below it. For a 900 by 400
    // view: c = 150 and the strips are 250 tall. Any width the division leaves over stays black
    // from paint.
    const int c = getWidth() / numBlocks;
    const int h = getHeight();
    for (int i = 0; i < numBlocks; ++i)
    {
        blocks[(size_t) i]->setBounds(i * c, 0, c, c);
        metaComponents[(size_t) i]->setBounds(i * c, c, c, juce::jmax(h - c, 0));
    }
}

} // namespace Quorvane
