#pragma once

#include "editor/controllers/FileDialogs.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Quorvane
{

/** The configuration menu behind the footer's menu button: switching every sequencer off,
    resetting all parameters, saving the default preset, MIDI map files, showing the presets
    folder and the settings file, and writing back the factory presets the user deleted. Dialogs go through a FileDialogs object, replaceable by tests. */
class ConfigMenuController : public juce::Button::Listener
{
public:
    /** The actions in creation order; a menu item's id is its action's number + 1. */
    enum Action
    {
        loadMidiMapAction,
        saveMidiMapAction,
        deactivateAllSequencesAction,
        resetSettingsToDefaultAction,
        saveCurrentStateAsDefaultAction,
        openPresetsFolderAction,
        goToPreferencesFileAction,
        restoreFactoryPresetsAction,
        numActions
    };

    /** The disabled entry that names product and version. */
    static constexpr int versionItemID = 1000;

    ConfigMenuController(PluginProcessor& processor, juce::Button& menuButton);
    ~ConfigMenuController() override;

    void buttonClicked(juce::Button*) override;

    juce::PopupMenu createMenu() const;
    /** What the menu does with its result: runs the chosen entry's action; 0 (dismissed) and
        unknown ids do nothing. Called after the menu has closed. */
    void menuItemChosen(int itemID);

    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);

    static juce::String versionText();

private:
    void loadMidiMap();
    void saveMidiMap();
    void deactivateAllSequences();
    void resetSettingsToDefault();
    void saveCurrentStateAsDefault();
    void openPresetsFolder();
    void goToPreferencesFile();
    void restoreFactoryPresets();

    /** Wraps a file callback so that it does nothing once this controller is gone. */
    FileDialogs::FileCallback whileAlive(std::function<void(ConfigMenuController&, const juce::File&)> f);

    PluginProcessor& processor;
    juce::Button* button;
    std::vector<std::function<void()>> actions;
    std::unique_ptr<FileDialogs> fileDialogs = std::make_unique<DesktopFileDialogs>();

    JUCE_DECLARE_WEAK_REFERENCEABLE(ConfigMenuController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConfigMenuController)
};

} // namespace Quorvane
