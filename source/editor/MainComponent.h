#pragma once

#include "editor/controllers/ConfigMenuController.h"
#include "editor/controllers/EffectChainController.h"
#include "editor/controllers/GlobalParametersController.h"
#include "editor/controllers/PresetsController.h"
#include "editor/controllers/RandomizerController.h"
#include "editor/views/EffectChainView.h"
#include "editor/views/EffectPickerView.h"
#include "editor/views/FooterView.h"
#include "editor/views/GlobalView.h"
#include "gui/EditorLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvane
{

class PluginProcessor;

/** The whole editor content, always laid out at the design size of 980 x 600 (the editor
    scales it). Owns the look and feel, the views and the controllers, and pulls the
    processor's state into the views every 50 ms. */
class MainComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 600;
    static constexpr int timerIntervalMs = 50;

    explicit MainComponent(PluginProcessor&);
    ~MainComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Views, for the controllers and for tests.
    EffectPickerView& getEffectPicker() { return effectPicker; }
    EffectChainView& getEffectChain() { return effectChain; }
    FooterView& getFooter() { return footer; }
    GlobalView& getGlobalView() { return globalView; }
    EffectChainController& getChainController() { return chainController; }
    PresetsController& getPresetsController() { return presetsController; }
    RandomizerController& getRandomizerController() { return randomizerController; }
    ConfigMenuController& getConfigMenuController() { return configMenuController; }

private:
    PluginProcessor& processor;
    EditorLookAndFeel lookAndFeel;

    EffectPickerView effectPicker;
    EffectChainView effectChain;
    FooterView footer;
    GlobalView globalView;

    EffectChainController chainController;
    PresetsController presetsController;
    GlobalParametersController globalParametersController;
    RandomizerController randomizerController;
    ConfigMenuController configMenuController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};

} // namespace Quorvane
