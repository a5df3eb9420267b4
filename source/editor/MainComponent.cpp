#include "editor/MainComponent.h"

#include "editor/controllers/MidiProgramChangeController.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

namespace Quorvane
{

MainComponent::MainComponent(PluginProcessor& p)
    : processor(p),
      globalView([&ring = p.scopeRing](float* points, int capacity, bool& cleared) {
          return ring.take(points, capacity, cleared);
      }),
      chainController(effectChain, p),
      presetsController(p, footer),
      globalParametersController(p.parameters, globalView),
      randomizerController(p, chainController, globalView.randomizerView),
      configMenuController(p, *footer.menuButton)
{
    // The look is this editor's own, never the global default: another instance's editor may
    // close first. Its texts are in Orbitron Medium, popup menus included (they take the look
    // of the component that opens them).
    lookAndFeel.setDefaultSansSerifTypeface(
        juce::Typeface::createSystemTypefaceFor(BinaryData::OrbitronMedium_ttf, BinaryData::OrbitronMedium_ttfSize));
    setLookAndFeel(&lookAndFeel);

    addAndMakeVisible(effectPicker);
    addAndMakeVisible(effectChain);
    addAndMakeVisible(footer);
    addAndMakeVisible(globalView);

    // The randomizer's locks live in the processor while no editor is open.
    randomizerController.setLocks(processor.randomizerLocks);
    startTimer(timerIntervalMs);
}

MainComponent::~MainComponent()
{
    setLookAndFeel(nullptr);
    processor.randomizerLocks = randomizerController.getLocks();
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
    // A program change first, so that the chain shows the loaded preset in this very tick.
    MidiProgramChangeController::update(processor);
    chainController.update();

    const auto presetName = processor.presetsManager.getCurrentPresetName();
    if (presetName != footer.presetNameButton.getButtonText())
    {
        footer.presetNameButton.setButtonText(presetName);
        footer.presetNameButton.repaint();
    }

    randomizerController.update();
}

} // namespace Quorvane
