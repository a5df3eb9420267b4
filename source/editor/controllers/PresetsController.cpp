#include "editor/controllers/PresetsController.h"

namespace Quorvane
{

PresetsController::PresetsController(PluginProcessor& p, FooterView& footerView)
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
    presets = PresetsManager::getPresetList();
}

juce::StringArray PresetsController::getPresetNames() const
{
    juce::StringArray names;
    for (const auto& entry : presets)
        names.add(entry.path());
    return names;
}

juce::File PresetsController::presetNameToFile(const juce::String& name) const
{
    return PresetsManager::presetNameToFile(name);
}

void PresetsController::loadPreset(const juce::File& file)
{
    processor.loadPresetFile(file);
}

void PresetsController::loadPresetAt(int index)
{
    if (juce::isPositiveAndBelow(index, (int) presets.size()))
        loadPreset(presets[(size_t) index].file);
}

int PresetsController::currentIndex() const
{
    // The name alone is ambiguous once sub-folders may hold presets of the same name.
    const auto name = processor.presetsManager.getCurrentPresetName();
    const auto file = processor.presetsManager.getCurrentPresetFile();
    int firstOfName = -1;
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        if (presets[(size_t) i].name != name)
            continue;
        if (presets[(size_t) i].file == file)
            return i;
        if (firstOfName < 0)
            firstOfName = i;
    }
    return firstOfName;
}

juce::PopupMenu PresetsController::createPresetMenu() const
{
    const int current = currentIndex();
    const auto addItem = [&](juce::PopupMenu& menu, int i) {
        if (i == current)
            menu.addColouredItem(i + 1, presets[(size_t) i].name, (*colourScheme)[ColourScheme::presetItem]);
        else
            menu.addItem(i + 1, presets[(size_t) i].name);
    };

    juce::PopupMenu menu;
    int i = 0;
    for (; i < (int) presets.size() && presets[(size_t) i].category.isEmpty(); ++i)
        addItem(menu, i);
    while (i < (int) presets.size())
    {
        const auto category = presets[(size_t) i].category;
        juce::PopupMenu sub;
        bool holdsCurrent = false;
        for (; i < (int) presets.size() && presets[(size_t) i].category == category; ++i)
        {
            addItem(sub, i);
            holdsCurrent = holdsCurrent || i == current;
        }
        // The sub-menu holding the current preset is ticked, so that it can be found.
        menu.addSubMenu(category, sub, true, juce::Image(), holdsCurrent);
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
    const int count = (int) presets.size();
    if (count == 0)
        return;

    // A name that is not in the list (a file whose stored name differs from its file name, or
    // "INIT") starts from the end for previous and from the start for next.
    const int current = currentIndex();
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

} // namespace Quorvane
