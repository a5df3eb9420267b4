#include "editor/controllers/ConfigMenuController.h"

#include "persistence/ParameterGesture.h"
#include "persistence/XmlFiles.h"

namespace Quorvane
{

namespace
{
    // Built on use: the extension is a static of another translation unit.
    juce::String mapFilePattern() { return "*." + CCMapper::mapFileExtension; }

    juce::File documentsFolder() { return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory); }
} // namespace

ConfigMenuController::ConfigMenuController(PluginProcessor& p, juce::Button& menuButton)
    : processor(p), button(&menuButton)
{
    actions = { [this] { loadMidiMap(); },
                [this] { saveMidiMap(); },
                [this] { deactivateAllSequences(); },
                [this] { resetSettingsToDefault(); },
                [this] { saveCurrentStateAsDefault(); },
                [this] { openPresetsFolder(); },
                [this] { goToPreferencesFile(); },
                [this] { restoreFactoryPresets(); } };
    jassert(actions.size() == (size_t) numActions);

    button->addListener(this);
}

ConfigMenuController::~ConfigMenuController()
{
    button->removeListener(this);
}

juce::String ConfigMenuController::versionText()
{
    return juce::String("Quorvane v ") + QUORVANE_VERSION_STRING;
}

void ConfigMenuController::setFileDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    jassert(dialogs != nullptr);
    fileDialogs = std::move(dialogs);
}

juce::PopupMenu ConfigMenuController::createMenu() const
{
    const auto item = [](Action action) { return (int) action + 1; };

    juce::PopupMenu midi;
    midi.addItem(item(loadMidiMapAction), "LOAD MIDI MAP");
    midi.addItem(item(saveMidiMapAction), "SAVE MIDI MAP");

    juce::PopupMenu menu;
    menu.addItem(item(deactivateAllSequencesAction), "DEACTIVATE ALL SEQUENCES");
    menu.addItem(item(resetSettingsToDefaultAction), "RESET SETTINGS TO DEFAULT");
    menu.addItem(item(saveCurrentStateAsDefaultAction), "SAVE CURRENT STATE AS DEFAULT");
    menu.addSubMenu("MIDI", midi);
    menu.addItem(item(openPresetsFolderAction), "OPEN PRESETS FOLDER");
    menu.addItem(item(restoreFactoryPresetsAction), "RESTORE FACTORY PRESETS");
    menu.addItem(item(goToPreferencesFileAction), "GO TO PREFERENCES FILE");
    menu.addItem(versionItemID, versionText(), false);
    return menu;
}

void ConfigMenuController::menuItemChosen(int itemID)
{
    if (itemID >= 1 && itemID <= (int) actions.size())
        actions[(size_t) itemID - 1]();
}

void ConfigMenuController::buttonClicked(juce::Button* clicked)
{
    if (clicked != button)
        return;

    // No modal loop (plug-ins must not run one): the result arrives once the menu has closed,
    // so a file dialog never opens on top of it. The editor may be gone by then.
    auto menu = createMenu();
    menu.setLookAndFeel(&button->getLookAndFeel()); // the editor's look, not the global one
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(button)
                           .withMinimumWidth(80)
                           .withStandardItemHeight(16),
                       [weakThis = juce::WeakReference<ConfigMenuController>(this)](int result) {
                           if (weakThis != nullptr)
                               weakThis->menuItemChosen(result);
                       });
}

FileDialogs::FileCallback
ConfigMenuController::whileAlive(std::function<void(ConfigMenuController&, const juce::File&)> f)
{
    return [weakThis = juce::WeakReference<ConfigMenuController>(this), f = std::move(f)](const juce::File& file) {
        if (weakThis != nullptr)
            f(*weakThis, file);
    };
}

//==============================================================================
void ConfigMenuController::loadMidiMap()
{
    fileDialogs->chooseFileToOpen("Load MIDI Map", documentsFolder(), mapFilePattern(),
                                  whileAlive([](ConfigMenuController& self, const juce::File& file) {
                                      // A cancelled dialog gives no file; a file that is not a
                                      // map leaves the map as it is.
                                      if (file != juce::File())
                                          self.processor.ccMapper.loadMapFromFile(file);
                                  }));
}

void ConfigMenuController::saveMidiMap()
{
    // The map as it is now, not as it may be once the user has picked a file.
    std::shared_ptr<const juce::XmlElement> xml = processor.ccMapper.createMapXml();
    if (xml == nullptr)
        return;

    fileDialogs->chooseFileToSave("Save MIDI Map", documentsFolder(), mapFilePattern(),
                                  [xml](const juce::File& file) {
                                      if (file != juce::File())
                                          xmlfiles::writeFile(*xml, file);
                                  });
}

void ConfigMenuController::deactivateAllSequences()
{
    auto& state = processor.parameters;
    for (const auto& ids : processor.slotIDs)
        for (const auto* id : { &ids.xSequence.active, &ids.ySequence.active })
            state.getParameterAsValue(*id) = 0;
}

void ConfigMenuController::resetSettingsToDefault()
{
    processor.suspendProcessing(true);
    for (auto* parameter : processor.getParameters())
        setParameterAsGesture(*parameter, parameter->getDefaultValue());
    for (auto* table : { &processor.xSequenceData, &processor.ySequenceData })
        for (auto& row : *table)
            for (auto& step : row)
                step.store(0.0f);
    processor.sequencesChanged = true;
    processor.suspendProcessing(false);
}

void ConfigMenuController::saveCurrentStateAsDefault()
{
    processor.saveCurrentStateAsDefault();
}

void ConfigMenuController::openPresetsFolder()
{
    fileDialogs->revealToUser(PresetsManager::getPresetsFolder());
}

void ConfigMenuController::goToPreferencesFile()
{
    if (processor.settingsFile != nullptr)
        fileDialogs->revealToUser(processor.settingsFile->getFile());
}

void ConfigMenuController::restoreFactoryPresets()
{
    // Files of the same name stay as they are; a failed write is not reported, like the other
    // writes of this menu, and leaves the plug-in as it was.
    if (processor.settingsFile != nullptr)
        FactoryBank::embedded().restore(PresetsManager::getPresetsFolder(), *processor.settingsFile);
}

} // namespace Quorvane
