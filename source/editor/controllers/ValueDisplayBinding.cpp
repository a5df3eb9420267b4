/*
 * Listens to one parameter of the value tree state and rewrites a label's text from it. It
 * refreshes directly when called on the message thread and through the async updater otherwise.
 */
#include "editor/controllers/ValueDisplayBinding.h"

namespace Quorvane
{

ValueDisplayBinding::ValueDisplayBinding(juce::AudioProcessorValueTreeState& s, const juce::String& id,
                                         juce::Label& l)
    : state(s), parameterID(id), label(l)
{
    state.addParameterListener(parameterID, this);
    refresh();
}

ValueDisplayBinding::~ValueDisplayBinding() { state.removeParameterListener(parameterID, this); }

void ValueDisplayBinding::parameterChanged(const juce::String&, float)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Drops any update queued by an earlier off-thread change, since this refresh already
        // shows the latest value.
        cancelPendingUpdate();
        refresh();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ValueDisplayBinding::handleAsyncUpdate() { refresh(); }

void ValueDisplayBinding::refresh()
{
    // If the parameter is not found, the label keeps its last text.
    if (auto* parameter = state.getParameter(parameterID))
        currentText = parameter->getText(parameter->getValue(), 512);
    label.setText(currentText, juce::sendNotificationSync);
}

} // namespace Quorvane
