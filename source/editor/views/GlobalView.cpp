/*
 * Lays out the global strip: the randomizer on the left, the output scope in the middle, and the
 * in, out and dry/wet knobs on the right. Each side section is titled by a label along the bottom.
 * Colours come from the shared colour scheme and Palette. paint draws the scope's frame and the
 * rule behind the master title underneath the child components.
 */
#include "editor/views/GlobalView.h"

namespace Quorvane
{

namespace
{
    constexpr int sectionLabelWidth = 90;
    constexpr int sectionLabelHeight = 18;

    void initializeSectionLabel(juce::Component& parent, juce::Label& label, const juce::String& text)
    {
        label.setText(text, juce::dontSendNotification);
        label.setColour(juce::Label::backgroundColourId, Palette::darkGrey);
        label.setColour(juce::Label::textColourId, juce::Colours::white);
        label.setFont(juce::Font(16.0f));
        label.setJustificationType(juce::Justification::centred);
        parent.addAndMakeVisible(label);
    }
} // namespace

void GlobalView::NamedKnob::initialize(juce::Component& parent, bool bipolar, juce::Colour knobColour,
                                       juce::Colour textColour, const juce::String& name)
{
    parent.addAndMakeVisible(slider);
    slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour(juce::Slider::rotarySliderFillColourId, knobColour);
    // Only bipolar knobs carry the property; the others leave it unset rather than set to false.
    if (bipolar)
        slider.getProperties().set("bipolar", true);

    parent.addAndMakeVisible(label);
    label.setText(name, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    label.setFont(juce::Font(12.0f));
    label.setColour(juce::Label::textColourId, textColour);
}

GlobalView::GlobalView(OutputScopeView::PointSource outputPoints) : outputDisplay(std::move(outputPoints))
{
    const auto& scheme = *colourScheme;
    addAndMakeVisible(randomizerView);

    inputKnob.initialize(*this, false, scheme[ColourScheme::masterKnob], scheme[ColourScheme::text], "IN AMP");
    outputKnob.initialize(*this, false, scheme[ColourScheme::masterKnob], scheme[ColourScheme::text], "OUT AMP");
    dryWetKnob.initialize(*this, true, scheme[ColourScheme::masterKnob], scheme[ColourScheme::text], "DRY/WET");

    addAndMakeVisible(outputDisplay);
    outputDisplay.setColours(juce::Colours::black, scheme[ColourScheme::masterKnob].withMultipliedSaturation(1.2f));

    initializeSectionLabel(*this, randomLabel, "RANDOM");
    initializeSectionLabel(*this, masterLabel, "MASTER");
}

void GlobalView::paint(juce::Graphics& g)
{
    using P = Palette;
    g.fillAll(P::darkGrey);

    g.setColour(P::mediumGrey);
    g.fillRect(displayArea);
    g.setColour(juce::Colours::black);
    g.fillRect(displayArea.reduced(2));

    // A rule through the middle of the "MASTER" label; the opaque label hides its centre.
    const auto label = masterLabel.getBounds();
    g.setColour(P::lightGrey);
    g.fillRect(label.getX() + (label.getWidth() - 180) / 2, label.getY() + (label.getHeight() - 1) / 2, 180, 1);
}

void GlobalView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int n = juce::jmax(W - 8, 0);
    const int t = n / 3;
    const int r = n - t;
    const int m = r / 2;
    // Sections stop 26 pixels short of the bottom, which leaves room for the 18 pixel labels at H
    // - 22. Views under 27 pixels tall get no section height.
    const int sectionHeight = H < 27 ? 0 : H - 26;

    masterArea = { n - m + 4, 4, m, sectionHeight };
    masterLabel.setBounds(n - m + 4 + (m - sectionLabelWidth) / 2, H - 22, sectionLabelWidth, sectionLabelHeight);

    // k is one knob's column width, s is its cell height capped at 56, and e is the knob size
    // after the 16 pixel label; the cell is centred vertically. For 908 by 120: masterArea is 604,
    // 4, 300 by 94, k = 100, s = 56, e = 40 and y = 23. The first label then spans y 23 to 39, and
    // its knob sits at 634, 43.
    const int k = masterArea.getWidth() / 3;
    const int s = juce::jmin(masterArea.getHeight(), 56);
    const int e = s - 16;
    const int y = masterArea.getY() + (masterArea.getHeight() - s) / 2;

    NamedKnob* knobs[] = { &inputKnob, &outputKnob, &dryWetKnob };
    for (int j = 0; j < 3; ++j)
    {
        const int x = masterArea.getX() + j * k;
        knobs[j]->slider.setBounds(x + (k - e) / 2, y + 20 + (e > 0 ? 0 : (16 - s) / 2), e, e);
        knobs[j]->label.setBounds(x, y, k, 16);
    }

    // The display starts 36 pixels after the first third and is 64 pixels narrower than the middle
    // band. For the same size it spans x 336 to 572 and y 12 to 108. The scope sits 2 pixels
    // inside it, which leaves paint's grey frame showing.
    displayArea = { t + 36, 12, juce::jmax(r - m, 64) - 64, H < 25 ? 0 : H - 24 };
    outputDisplay.setBounds(displayArea.reduced(2));

    // The randomizer mirrors the master section on the left of the display.
    randomizerView.setBounds(4, 4, m, sectionHeight);
    randomLabel.setBounds(4 + (m - sectionLabelWidth) / 2, H - 22, sectionLabelWidth, sectionLabelHeight);
}

} // namespace Quorvane
