#pragma once

// Helpers for tests that open the editor.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>

namespace testing_support
{

/** An editor created and closed the way a host does it, so that it is the processor's active
    editor while it lives. */
class ScopedEditor
{
public:
    explicit ScopedEditor(Quorvane::PluginProcessor& processor);
    ~ScopedEditor();

    Quorvane::PluginEditor& operator*() { return *editor; }
    Quorvane::PluginEditor* operator->() { return editor.get(); }
    Quorvane::MainComponent& main() { return editor->getMainComponent(); }

private:
    Quorvane::PluginProcessor& processor;
    std::unique_ptr<Quorvane::PluginEditor> editor;
};

/** Dispatches pending messages until the condition holds or the time runs out; returns the
    condition's last value. */
bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs = 1000);

/** Delivers every message posted before the call, in order, and returns once the last of them
    has run: a check that something did not happen needs no clock. Timers that have not fired
    post nothing and are not run. */
void deliverPostedMessages();

/** A full mouse click (down and up) in the middle of a component. */
void click(juce::Component& component);

/** Deletes the per-user settings file, as for a new user. */
void deleteSettingsFile();

/** One tick of the editor's timer, run at once. */
void tick(Quorvane::MainComponent& main);

/** Counts the host gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~GestureCounter() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

} // namespace testing_support
