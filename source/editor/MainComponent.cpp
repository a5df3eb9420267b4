#include "editor/MainComponent.h"

#include "processor/PluginProcessor.h"

#include <BinaryData.h>

MainComponent::MainComponent(QuorvaneAudioProcessor& p)
    : processor(p), globalView(p.outputScope), globalParametersController(p.parameters, globalView)
{
    // Every font made from a height alone is Orbitron Medium, popup menus included.
    lookAndFeel.setDefaultSansSerifTypeface(
        juce::Typeface::createSystemTypefaceFor(BinaryData::OrbitronMedium_ttf, BinaryData::OrbitronMedium_ttfSize));
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    setLookAndFeel(&lookAndFeel);

    addAndMakeVisible(effectPicker);
    addAndMakeVisible(effectChain);
    addAndMakeVisible(footer);
    addAndMakeVisible(globalView);

    loadRandomizerLocks();
    startTimer(timerIntervalMs);
}

MainComponent::~MainComponent()
{
    setLookAndFeel(nullptr);
    storeRandomizerLocks();
}

void MainComponent::loadRandomizerLocks()
{
    auto& buttons = globalView.randomizerView.lockButtons;
    for (size_t i = 0; i < buttons.size() && i < processor.randomizerLocks.size(); ++i)
        buttons[i]->setToggleState(!processor.randomizerLocks[i], juce::dontSendNotification);
}

void MainComponent::storeRandomizerLocks()
{
    const auto& buttons = globalView.randomizerView.lockButtons;
    for (size_t i = 0; i < buttons.size() && i < processor.randomizerLocks.size(); ++i)
        processor.randomizerLocks[i] = !buttons[i]->getToggleState();
}

void MainComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }

void MainComponent::resized()
{
    // Each cut takes at most what is left; the 2-pixel gaps show the black background.
    auto area = getLocalBounds();
    footer.setBounds(area.removeFromBottom(60));
    area.removeFromBottom(2);
    effectPicker.setBounds(area.removeFromTop(190));
    area.removeFromTop(2);
    globalView.setBounds(area.removeFromBottom(110));
    area.removeFromBottom(2);
    effectChain.setBounds(area);
}

void MainComponent::timerCallback()
{
    // Pending MIDI program change and the chain controller's update go first, once they exist.

    const auto presetName = processor.presetsManager.getCurrentPresetName();
    if (presetName != footer.presetNameButton.getButtonText())
    {
        footer.presetNameButton.setButtonText(presetName);
        footer.presetNameButton.repaint();
    }

    // The randomizer controller's update goes last.
}
