/*
 * Checks two controllers against a real PluginProcessor. The first is a binder whose button clicks
 * step a parameter through its range and wrap, with one host gesture per click. The second is a
 * binding that keeps a label showing a parameter's value, updating at once on the message thread
 * and later when the change comes from another thread. GestureCounter listens on the processor and
 * counts begin and end gestures for one parameter index.
 */
#include "editor/controllers/CyclingButtonParameterBinder.h"
#include "editor/controllers/ValueDisplayBinding.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quorvane;

namespace
{
/** Counts the host gestures of one parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    // index starts at -1, so nothing is counted until a test sets it; each callback adds 1 only
    // when the index matches.
    int index = -1, begins = 0, ends = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int i) override { begins += i == index; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int i) override { ends += i == index; }
};
} // namespace

TEST(CyclingButtonParameterBinder, stepsThroughTheRangeAndWraps)
{
    Quorvane::PluginProcessor processor;
    juce::TextButton button;
    button.setBounds(0, 0, 20, 20);
    button.setVisible(true);

    struct Case
    {
        const juce::String& id;
        std::vector<float> expected; // values after each click
    };
    // Direction walks 0, 1, 2 and wraps to 0. Steps starts at its default 16, the top of 2..16, so
    // the first click wraps to 2.
    const Case cases[] = {
        { processor.slotIDs[0].xSequence.direction, { 1.0f, 2.0f, 0.0f, 1.0f } },
        { processor.slotIDs[3].ySequence.steps, { 2.0f, 3.0f } }, // from the default 16, the end of 2..16
        { processor.slotIDs[5].xSequence.divisions, { 1.0f, 2.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* parameter = processor.parameters.getParameter(c.id);
        // Each binder lives for one case, so only one binder acts on the shared button at a time.
        CyclingButtonParameterBinder binder(button, parameter, parameter->getNormalisableRange());
        GestureCounter gestures;
        gestures.index = parameter->getParameterIndex();
        processor.addListener(&gestures);

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            testing_support::click(button);
            // getRawParameterValue gives the value in the parameter's own range, so it compares
            // directly with the step numbers.
            EXPECT_EQ(processor.parameters.getRawParameterValue(c.id)->load(), c.expected[i]) << "click " << i + 1;
        }
        // One gesture per click outside Ableton Live.
        EXPECT_EQ(gestures.begins, (int) c.expected.size());
        EXPECT_EQ(gestures.ends, (int) c.expected.size());
        processor.removeListener(&gestures);
    }
}

TEST(CyclingButtonParameterBinder, ignoresOtherButtons)
{
    Quorvane::PluginProcessor processor;
    juce::TextButton bound, other;
    auto* parameter = processor.parameters.getParameter(processor.slotIDs[0].xSequence.direction);
    CyclingButtonParameterBinder binder(bound, parameter, parameter->getNormalisableRange());
    binder.buttonClicked(&other);
    // A click reported for a different button leaves direction at its starting value 0.
    EXPECT_EQ(processor.parameters.getRawParameterValue(processor.slotIDs[0].xSequence.direction)->load(), 0.0f);
}

TEST(ValueDisplayBinding, labelFollowsTheParameter)
{
    Quorvane::PluginProcessor processor;
    const auto& id = processor.slotIDs[1].xSequence.steps;
    auto* parameter = processor.parameters.getParameter(id);
    juce::Label label;
    ValueDisplayBinding binding(processor.parameters, id, label);
    EXPECT_EQ(label.getText(), "16");

    // From the message thread: at once.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(5.0f));
    EXPECT_EQ(label.getText(), "5");

    // From another thread (host automation): later, on the message thread.
    std::thread automation([&] {
        for (int steps = 2; steps <= 12; ++steps)
            parameter->setValueNotifyingHost(parameter->convertTo0to1((float) steps));
    });
    automation.join();
    // Changes made on the other thread have not reached the label yet; pumping messages delivers
    // them, and the last value, 12, wins.
    EXPECT_EQ(label.getText(), "5");
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return label.getText() == "12"; }));
}

TEST(ValueDisplayBinding, noUpdateAfterDestruction)
{
    Quorvane::PluginProcessor processor;
    const auto& id = processor.slotIDs[0].ySequence.direction;
    auto* parameter = processor.parameters.getParameter(id);
    juce::Label label;
    {
        ValueDisplayBinding binding(processor.parameters, id, label);
        EXPECT_EQ(label.getText(), "-->");
        // This posts an update from another thread that is still pending when the binding goes out
        // of scope.
        std::thread([&] { parameter->setValueNotifyingHost(1.0f); }).join();
    }
    // The pending update died with the binding; the label keeps its last text.
    testing_support::deliverPostedMessages();
    EXPECT_EQ(label.getText(), "-->");
}
