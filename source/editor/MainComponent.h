#pragma once

#include "editor/controllers/GlobalParametersController.h"
#include "editor/views/FooterView.h"
#include "editor/views/GlobalView.h"
#include "gui/tosk_gui.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvaneAudioProcessor;

/** The whole editor content, always laid out at the design size of 980 x 600 (the editor
    scales it). Owns the look and feel, the views and the controllers, and pulls the
    processor's state into the views every 50 ms. */
class MainComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 600;
    static constexpr int timerIntervalMs = 50;

    explicit MainComponent(QuorvaneAudioProcessor&);
    ~MainComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Views, for the controllers and for tests.
    juce::Component& getEffectPicker() { return effectPicker; }
    juce::Component& getEffectChain() { return effectChain; }
    FooterView& getFooter() { return footer; }
    GlobalView& getGlobalView() { return globalView; }

private:
    /** The randomizer's per-block locks (true = block left alone) live in the processor while
        no editor is open. The lock buttons show the inverse: on = block included. */
    void loadRandomizerLocks();
    void storeRandomizerLocks();

    QuorvaneAudioProcessor& processor;
    tosk::gui::VSLookAndFeel lookAndFeel;

    // The picker and the chain have no views yet; their areas stay black.
    juce::Component effectPicker;
    juce::Component effectChain;
    FooterView footer;
    GlobalView globalView;

    // Controllers still to come, in this order: the effect chain controller (chain view,
    // processor), the presets controller (processor, footer) before the global parameters
    // controller; the randomizer controller (processor, chain controller, randomizer view)
    // and the configuration menu controller (processor, footer's menu button) after it.
    GlobalParametersController globalParametersController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
