/*
 * Binds one button to one parameter: each click reads the parameter's current value in range
 * units, moves it to the next whole number, wraps to the range start once it passes the end, and
 * writes the normalised result. The write is wrapped in a change gesture unless noGesture was set
 * for this host.
 */
#include "editor/controllers/CyclingButtonParameterBinder.h"

namespace Quorvane
{

CyclingButtonParameterBinder::CyclingButtonParameterBinder(juce::Button& b, juce::AudioProcessorParameter* p,
                                                           const juce::NormalisableRange<float>& r)
    : button(&b), parameter(p), range(r), noGesture(juce::PluginHostType().isAbletonLive())
{
    button->addListener(this);
}

// The button must outlive the binder, since the destructor dereferences it to remove the listener.
CyclingButtonParameterBinder::~CyclingButtonParameterBinder() { button->removeListener(this); }

void CyclingButtonParameterBinder::buttonClicked(juce::Button* clicked)
{
    if (clicked != button || parameter == nullptr)
        return;

    const float current = range.convertFrom0to1(parameter->getValue());
    // With a range of 0 to 3, the value 2 gives 3. The value 3 gives 4, which lies past the end,
    // so it wraps to 0.
    int next = juce::roundToInt(current) + 1;
    if ((float) next > range.end)
        next = (int) range.start;
    const float normalised = juce::jlimit(0.0f, 1.0f, range.convertTo0to1((float) next));

    if (!noGesture)
        parameter->beginChangeGesture();
    parameter->setValue(normalised);
    // setValue changes the value silently; this call tells the parameter's listeners and the host.
    parameter->sendValueChangedMessageToListeners(normalised);
    if (!noGesture)
        parameter->endChangeGesture();
}

} // namespace Quorvane
