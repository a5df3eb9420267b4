#pragma once

#include "editor/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvane
{

class PluginProcessor;

/** The editor window: MainComponent scaled to the window's width, a fixed aspect ratio, and
    the size remembered in the processor's settings file. Also the drag-and-drop container
    through which effects are dragged onto blocks. */
class PluginEditor : public juce::AudioProcessorEditor, public juce::DragAndDropContainer
{
public:
    explicit PluginEditor(PluginProcessor&);
    ~PluginEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    MainComponent& getMainComponent() { return mainComponent; }

private:
    PluginProcessor& processor;
    MainComponent mainComponent;
    const int designWidth = MainComponent::designWidth;
    const int designHeight = MainComponent::designHeight;
    const juce::String widthKey { "editor_width" };
    const juce::String heightKey { "editor_height" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};

/** The whole editor window at the given width (height by the design ratio) after one timer
    tick, as an image. Leaves the processor's settings file untouched. */
juce::Image renderEditorSnapshot(PluginProcessor&, int width);

} // namespace Quorvane
