#include "helpers/EditorTestSupport.h"

namespace juce
{
// Part of JUCE's message loop; modal loops (runDispatchLoopUntil) are switched off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{

ScopedEditor::ScopedEditor(Quorvane::PluginProcessor& p) : processor(p)
{
    editor.reset(dynamic_cast<Quorvane::PluginEditor*>(processor.createEditorIfNeeded()));
    editor->setVisible(true); // as in a host window, so that mouse clicks reach the buttons
}

ScopedEditor::~ScopedEditor()
{
    processor.editorBeingDeleted(editor.get());
    editor.reset();
}

void deliverPostedMessages()
{
    // The queue is first in, first out: once a marker posted now has run, so has all before it.
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    while (! reached)
        juce::dispatchNextMessageOnSystemQueue(false);
}

bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

void click(juce::Component& component)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&](juce::ModifierKeys mods) {
        return juce::MouseEvent(source, centre, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                &component, &component, now, centre, now, 1, false);
    };
    component.mouseDown(event(juce::ModifierKeys::leftButtonModifier));
    component.mouseUp(event(juce::ModifierKeys()));
}

void tick(Quorvane::MainComponent& main) { static_cast<juce::Timer&>(main).timerCallback(); }

void deleteSettingsFile() { Quorvane::PluginProcessor::getSettingsFileOptions().getDefaultFile().deleteFile(); }

} // namespace testing_support
