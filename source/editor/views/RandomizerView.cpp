/*
 * Builds and lays out the randomizer's buttons: four mode buttons from fixed texts and numbered
 * lock toggles, all coloured from the shared scheme. resized puts the mode buttons in a 2 x 2 grid
 * over the top and the lock toggles in a single 16-pixel row along the bottom.
 */
#include "editor/views/RandomizerView.h"

namespace Quorvane
{

RandomizerView::RandomizerView()
{
    const auto& scheme = *colourScheme;
    const char* modeTexts[numModeButtons] = { "XY", "FX", "SEQ", "ALL" };

    for (auto* text : modeTexts)
    {
        auto& button = *modeButtons.emplace_back(std::make_unique<juce::TextButton>());
        addAndMakeVisible(button);
        button.setButtonText(text);
        button.setColour(juce::TextButton::textColourOffId, scheme[ColourScheme::text]);
        button.setColour(juce::TextButton::textColourOnId, scheme[ColourScheme::randomizerText]);
    }

    for (int i = 0; i < numLockButtons; ++i)
    {
        auto& button = *lockButtons.emplace_back(std::make_unique<juce::TextButton>());
        addAndMakeVisible(button);
        button.setButtonText(juce::String(i + 1));
        button.setClickingTogglesState(true);
        button.setColour(juce::TextButton::buttonColourId, scheme[ColourScheme::randomizerBody]);
        button.setColour(juce::TextButton::buttonOnColourId, scheme[ColourScheme::randomizerBody]);
        button.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
        button.setColour(juce::TextButton::textColourOnId, scheme[ColourScheme::randomizerText]);
    }
}

void RandomizerView::paint(juce::Graphics& g) { g.fillAll(Palette::darkGrey); }

void RandomizerView::resized()
{
    const int w = getWidth();
    // Clamping the height to at least 22 keeps the lock row's space even when the view is shorter;
    // the grid gets what remains above it.
    const int h = juce::jmax(getHeight(), 22);
    const int u = h - 22;
    // For height 60, u = 38 and f = 19; the lower grid row gets u - f, so with an odd u it takes
    // the extra pixel.
    const int f = u < 2 ? 0 : u / 2;
    const int a = w < 2 ? 0 : w / 2;

    // Sizes below 5 collapse to nothing rather than to a sliver.
    auto shrunk = [](int size) { return size < 5 ? 0 : size - 4; };
    modeButtons[0]->setBounds(2, 2, shrunk(a), shrunk(f));
    // The right column takes w - a, so an odd width leaves no gap: w = 101 gives columns of 50 and
    // 51.
    modeButtons[1]->setBounds(a + 2, 2, shrunk(w - a), shrunk(f));
    modeButtons[2]->setBounds(2, f + 2, shrunk(a), shrunk(u - f));
    modeButtons[3]->setBounds(a + 2, f + 2, shrunk(w - a), shrunk(u - f));

    const int step = w / numLockButtons;
    // The w % numLockButtons leftover pixels are split to centre the row; w = 100 gives step 16,
    // the first toggle at x = 3 and each 14 wide.
    for (int i = 0; i < numLockButtons; ++i)
        lockButtons[(size_t) i]->setBounds((w % numLockButtons) / 2 + 1 + i * step, h - 19, juce::jmax(step - 2, 0), 16);
}

} // namespace Quorvane
