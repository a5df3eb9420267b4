/*
 * Shows every effect as a tile, one row per group in the group's order, with a help overlay above
 * the tiles. A left drag on a tile starts a drag through the nearest DragAndDropContainer
 * ancestor, using the tile's effect index as the description. An alt-click calls onHelpRequested
 * instead; the picker wires this to showHelp, which fills the overlay and shows it until a click
 * on it hides it again.
 */
#include "editor/views/EffectPickerView.h"

#include "gui/EditorLookAndFeel.h"

namespace Quorvane
{

EffectMiniature::EffectMiniature(const juce::String& effectName, juce::Colour effectColour, int index)
    : name(effectName), colour(effectColour), effectIndex(index)
{
}

void EffectMiniature::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll(juce::Colours::transparentBlack);
    // This is a translucent fill in the tile's colour, drawn under the opaque name and outline.
    g.setColour(colour.withAlpha((juce::uint8) 0x26));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(colour);
    g.setFont(sansSerifFont(getLookAndFeel(), juce::Font().getHeight()));
    g.drawFittedText(name, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
    g.drawRoundedRectangle(bounds, 4.0f, 2.0f);
}

void EffectMiniature::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() && e.mods.isLeftButtonDown() && onHelpRequested)
        onHelpRequested();
}

void EffectMiniature::mouseDrag(const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    // Alt is excluded so that an alt-click asks for help without also starting a drag. With no
    // container ancestor, nothing is dragged.
    if (e.mods.isLeftButtonDown() && ! e.mods.isAltDown())
        container->startDragging(effectIndex, this, juce::ScaledImage(), false);
}

//==============================================================================
HelpPanel::HelpPanel()
{
    textLabel.setColour(juce::Label::backgroundColourId, juce::Colours::black.withAlpha((juce::uint8) 0xb2));
    textLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(textLabel);

    // Invisible, over the whole panel: any click dismisses the help.
    dismissButton.setAlpha(0.0f);
    // The button is added after the label, so it lies on top and takes every click.
    addAndMakeVisible(dismissButton);
    dismissButton.onClick = [this] { setVisible(false); };
}

void HelpPanel::resized()
{
    textLabel.setBounds(getLocalBounds());
    dismissButton.setBounds(getLocalBounds());
}

//==============================================================================
EffectPickerView::EffectPickerView()
{
    const auto& groups = effectsUIData->groups;
    rows.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        for (const int t : groups[g])
        {
            const auto& metadata = effectsUIData->effects[(size_t) t];
            auto& tile = rows[g].emplace_back(std::make_unique<EffectMiniature>(
                metadata.name, effectsUIData->groupColours[(size_t) metadata.group], t));
            tile->onHelpRequested = [this, t] { showHelp(t); };
            addAndMakeVisible(*tile);
        }
    }
    // The panel stays hidden until showHelp. It is added after the tiles, so it covers them when
    // shown.
    addChildComponent(helpPanel);
}

void EffectPickerView::paint(juce::Graphics& g)
{
    g.fillAll(Palette::darkGrey);
}

void EffectPickerView::resized()
{
    const int n = (int) rows.size();
    const int m = effectsUIData->largestGroupSize;
    // c splits the width less 40 pixels of margin among m columns, and d splits the height less 28
    // among n rows. Both are 0 when there is nothing to divide by. For 440 by 208 with 6 rows and
    // m = 4: c = 100 and d = 30, so the first tile sits at 22, 16 and is 96 by 26 after its 4
    // pixel gap.
    const int c = m > 0 ? juce::jmax(getWidth() - 40, 0) / m : 0;
    const int d = n > 0 ? juce::jmax(getHeight() - 28, 0) / n : 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < (int) rows[(size_t) i].size(); ++j)
            rows[(size_t) i][(size_t) j]->setBounds(22 + j * c, 16 + i * d, juce::jmax(c - 4, 0), juce::jmax(d - 4, 0));
    helpPanel.setBounds(getLocalBounds());
}

EffectMiniature* EffectPickerView::findMiniature(int effectIndex) const
{
    // This is a linear search over all tiles, and the first tile with the index wins.
    for (auto& row : rows)
        for (auto& tile : row)
            if (tile->effectIndex == effectIndex)
                return tile.get();
    return nullptr;
}

void EffectPickerView::showHelp(int effectIndex)
{
    // effectIndex must be a valid index into effects. The tiles pass only the type indices taken
    // from the groups.
    const auto& description = effectsUIData->effects[(size_t) effectIndex].description;
    helpPanel.textLabel.setText(description + "\r\n\r\n\r\n" + "Click to dismiss...", juce::dontSendNotification);
    helpPanel.setVisible(true);
}

} // namespace Quorvane
