#pragma once

// Helpers for tests that open the editor.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>

namespace testing_support
{

/** An editor created for a processor and closed the way a host closes it. */
class ScopedEditor
{
public:
    explicit ScopedEditor(QuorvaneAudioProcessor& processor);
    ~ScopedEditor();

    QuorvaneAudioProcessorEditor& operator*() { return *editor; }
    QuorvaneAudioProcessorEditor* operator->() { return editor.get(); }
    MainComponent& main() { return editor->getMainComponent(); }

private:
    QuorvaneAudioProcessor& processor;
    std::unique_ptr<QuorvaneAudioProcessorEditor> editor;
};

/** Dispatches pending messages until the condition holds or the time runs out; returns the
    condition's last value. */
bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs = 1000);

/** A full mouse click (down and up) in the middle of a component. */
void click(juce::Component& component);

/** Deletes the per-user settings file, as for a new user. */
void deleteSettingsFile();

} // namespace testing_support
