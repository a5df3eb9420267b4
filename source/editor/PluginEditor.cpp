/*
 * Sizes the editor window, scales the fixed-size MainComponent to its width and stores each new
 * size in the settings file when there is one; the snapshot function moves that file out while its
 * temporary editor lives.
 */
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace Quorvane
{

PluginEditor::PluginEditor(PluginProcessor& p)
    : AudioProcessorEditor(p), processor(p), mainComponent(p)
{
    addAndMakeVisible(mainComponent);
    setResizable(true, true);
    if (auto* bounds = getConstrainer())
    {
        // Height follows width, so a scale taken from the width alone fits both sides; the minimum
        // is a quarter of the design, 245 x 150.
        bounds->setFixedAspectRatio((double) designWidth / (double) designHeight);
        bounds->setMinimumWidth(designWidth / 4);
    }

    int width = designWidth, height = designHeight;
    if (processor.settingsFile != nullptr)
    {
        // A size stored by an earlier session wins; a missing key falls back to the design size.
        width = processor.settingsFile->getIntValue(widthKey, designWidth);
        height = processor.settingsFile->getIntValue(heightKey, designHeight);
    }
    // This setSize runs resized, which writes the size straight back to the settings file.
    setSize(width, height);
}

PluginEditor::~PluginEditor() { setLookAndFeel(nullptr); }

void PluginEditor::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }

void PluginEditor::resized()
{
    // The content is laid out once at the design size; only its scale follows the window.
    mainComponent.setBounds(0, 0, designWidth, designHeight);
    // Example: a window 1470 wide gives scale 1.5, so the 980 x 600 content fills 1470 x 900.
    const float scale = (float) getWidth() / (float) designWidth;
    mainComponent.setTransform(juce::AffineTransform::scale(scale, scale));

    if (auto* settings = processor.settingsFile.get())
    {
        settings->setValue(widthKey, getWidth());
        settings->setValue(heightKey, getHeight());
        settings->saveIfNeeded();
    }
}

juce::Image renderEditorSnapshot(PluginProcessor& processor, int width)
{
    // A snapshot is not a user's resize: keep the stored size out of it.
    auto settings = std::move(processor.settingsFile);
    juce::Image image;
    {
        PluginEditor editor(processor);
        // A width of 490 gives a height of round(490 * 600 / 980) = 300.
        editor.setSize(width, juce::roundToInt(width * (double) MainComponent::designHeight / MainComponent::designWidth));
        // One tick fills the preset name and the chain before the capture.
        editor.getMainComponent().timerCallback();
        image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        // Lets the processor drop its pointer to this editor before the editor is destroyed at the
        // end of the block.
        processor.editorBeingDeleted(&editor);
    }
    // Put back only once the temporary editor is gone, so its resizes stored nothing.
    processor.settingsFile = std::move(settings);
    return image;
}

} // namespace Quorvane
