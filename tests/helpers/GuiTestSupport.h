#pragma once

// Helpers for tests that drive the editor like a user: synthetic mouse events sent through
// the window's peer (so JUCE's own mouse and drag-and-drop machinery runs) and a way to let
// queued messages run. They need a display: run the tests under xvfb-run.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{

/** Colours equal up to the rounding of the renderer's blending. */
::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** Delivers the messages waiting in the message queue for about the given time. */
void pumpMessages(int milliseconds = 20);

/** Sends mouse events to the window that holds a component. Points are in the local
    coordinates of the component named in each call. */
class MouseDriver
{
public:
    static juce::ModifierKeys leftButton() { return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys rightButton() { return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier); }

    /** Presses the buttons in mods (with its keys held) at a point. */
    void press(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods = leftButton());
    /** Moves the mouse with the pressed buttons held. */
    void drag(juce::Component& c, juce::Point<int> point);
    /** Releases all buttons at a point. */
    void release(juce::Component& c, juce::Point<int> point);
    void click(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods = leftButton());

private:
    void send(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods);

    juce::ModifierKeys held;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace testing_support
