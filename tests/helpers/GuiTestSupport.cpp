#include "helpers/GuiTestSupport.h"

#include "helpers/EditorTestSupport.h"

namespace testing_support
{

::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance)
{
    const int d = juce::jmax(std::abs(actual.getRed() - expected.getRed()),
                             std::abs(actual.getGreen() - expected.getGreen()),
                             std::abs(actual.getBlue() - expected.getBlue()),
                             std::abs(actual.getAlpha() - expected.getAlpha()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString();
}

void pumpMessages(int milliseconds)
{
    pumpMessagesUntil([] { return false; }, milliseconds);
}

void MouseDriver::send(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods)
{
    auto* peer = c.getPeer();
    jassert(peer != nullptr); // the component must be inside a window on the desktop
    if (peer == nullptr)
        return;
    const auto inPeer = peer->getComponent().getLocalPoint(&c, point.toFloat());
    // Far enough apart in time that two presses never count as a double click.
    time += 1000;
    // Keys held come from here; the event itself carries only the buttons.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void MouseDriver::press(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods)
{
    held = mods;
    // Arrive first, as a real mouse would, so the component under the mouse is known.
    send(c, point, held.withoutMouseButtons());
    send(c, point, held);
}

void MouseDriver::drag(juce::Component& c, juce::Point<int> point)
{
    send(c, point, held);
}

void MouseDriver::release(juce::Component& c, juce::Point<int> point)
{
    held = held.withoutMouseButtons();
    send(c, point, held);
}

void MouseDriver::click(juce::Component& c, juce::Point<int> point, juce::ModifierKeys mods)
{
    press(c, point, mods);
    release(c, point);
}

} // namespace testing_support
