#include "editor/controllers/PresetsController.h"

PresetsController::PresetsController(QuorvaneAudioProcessor& p, FooterView& footerView)
    : processor(p), footer(footerView)
{
    footer.previousButton->addListener(this);
    footer.nextButton->addListener(this);
    footer.presetNameButton.addListener(this);
}

PresetsController::~PresetsController()
{
    footer.presetNameButton.removeListener(this);
    footer.nextButton->removeListener(this);
    footer.previousButton->removeListener(this);
}

void PresetsController::refreshPresetsList()
{
    presetNames = quorvane::PresetsManager::getPresetNames();
}

juce::File PresetsController::presetNameToFile(const juce::String& name) const
{
    return quorvane::PresetsManager::presetNameToFile(name);
}

void PresetsController::loadPreset(const juce::File& file)
{
    processor.loadPresetFile(file);
}

void PresetsController::loadPresetAt(int index)
{
    if (juce::isPositiveAndBelow(index, presetNames.size()))
        loadPreset(presetNameToFile(presetNames[index]));
}

juce::PopupMenu PresetsController::createPresetMenu() const
{
    const int current = presetNames.indexOf(processor.presetsManager.getCurrentPresetName());
    juce::PopupMenu menu;
    for (int i = 0; i < presetNames.size(); ++i)
    {
        if (i == current)
            menu.addColouredItem(i + 1, presetNames[i], (*colourScheme)[QuorvaneColorScheme::presetItem]);
        else
            menu.addItem(i + 1, presetNames[i]);
    }
    return menu;
}

void PresetsController::presetMenuItemChosen(int result)
{
    if (result > 0)
        loadPresetAt(result - 1);
}

void PresetsController::step(int direction)
{
    refreshPresetsList();
    const int count = presetNames.size();
    if (count == 0)
        return;

    // A name that is not in the list (a file whose stored name differs from its file name, or
    // "INIT") starts from the end for previous and from the start for next.
    const int current = presetNames.indexOf(processor.presetsManager.getCurrentPresetName());
    if (direction < 0)
        loadPresetAt(current > 0 ? current - 1 : count - 1);
    else
        loadPresetAt(current >= 0 && current + 1 < count ? current + 1 : 0);
}

void PresetsController::buttonClicked(juce::Button* button)
{
    if (button == footer.previousButton.get())
        return step(-1);
    if (button == footer.nextButton.get())
        return step(1);
    if (button != &footer.presetNameButton)
        return;

    refreshPresetsList();
    // Shown without a modal loop (plug-ins must not run one); the editor may be gone by the
    // time an item is picked.
    auto& nameButton = footer.presetNameButton;
    auto menu = createPresetMenu();
    menu.setLookAndFeel(&nameButton.getLookAndFeel()); // the editor's look, not the global one
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(&nameButton)
                           .withItemThatMustBeVisible(1)
                           .withMinimumWidth(nameButton.getWidth())
                           .withStandardItemHeight(22),
                       [weakThis = juce::WeakReference<PresetsController>(this)](int result) {
                           if (weakThis != nullptr)
                               weakThis->presetMenuItemChosen(result);
                       });
}
