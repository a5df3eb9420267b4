// Hosts call from threads the plug-in did not choose: LV2 hosts may restore a state off the
// message thread while the audio runs and the editor is open, and some prepare on the audio
// thread. Built a second time with ThreadSanitizer (scripts/test), which fails the run on any
// data race these calls meet; in the plain build it checks that the last restore wins.

#include "helpers/EditorTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A state document with every block on one view mode, one effect type and a mapped controller. */
juce::MemoryBlock stateWith(Quorvane::PluginProcessor& source, int viewMode, int type)
{
    auto document = source.saveState(true, true);
    juce::Array<juce::var> modes;
    for (int n = 0; n < Quorvane::PluginProcessor::numBlocks; ++n)
        modes.add(viewMode);
    document->setAttribute(Quorvane::PluginProcessor::viewModesPropertyID, juce::JSON::toString(juce::var(modes), true));
    for (auto* parameter : document->getChildByName(Quorvane::PluginProcessor::pluginStateTag)->getChildIterator())
        if (parameter->getStringAttribute("id").startsWith("fx_type_ctl_"))
            parameter->setAttribute("value", type);
    document->deleteAllChildElementsWithTagName("Quorvane_MIDI_MAP");
    document->addChildElement(juce::parseXML("<Quorvane_MIDI_MAP><y_ctl_" + juce::String(viewMode)
                                             + " cc=\"" + juce::String(20 + viewMode) + "\"/></Quorvane_MIDI_MAP>")
                                  .release());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*document, block);
    return block;
}

TEST(ThreadsKeptApart, StatesRestoredOffTheMessageThreadWhileAudioRunsAndTheEditorIsOpen)
{
    Quorvane::PluginProcessor processor;
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    testing_support::ScopedEditor editor(processor);

    const juce::MemoryBlock states[] = { stateWith(processor, 1, 2), stateWith(processor, 2, 15) };

    std::atomic<bool> stop { false };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random(3);
        for (int b = 0; ! stop.load(); ++b)
        {
            // Some hosts prepare again on the audio thread, between blocks.
            if (b % 200 == 199)
                processor.prepareToPlay(sampleRate, blockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
            midi.clear();
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 21 + b % 2, b % 128), 0);
            processor.processBlock(buffer, midi);
        }
    });

    constexpr int restores = 40;
    std::atomic<int> restored { 0 };
    std::thread restorer([&] {
        for (int k = 0; k < restores; ++k)
        {
            const auto& state = states[k % 2];
            processor.setStateInformation(state.getData(), (int) state.getSize());
            restored.store(k + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // Meanwhile the message thread does what its timers do: the editor's update, which reads the
    // view modes and the rest of the state, and the output display's, which takes the points the
    // audio thread pushes; and whatever else the restores post to it.
    while (restored.load() < restores)
    {
        testing_support::tick(editor.main());
        editor.main().getGlobalView().outputDisplay.deliverPoints();
        testing_support::pumpMessagesUntil([] { return false; }, 2);
    }
    restorer.join();
    stop.store(true);
    audio.join();

    ASSERT_EQ(restored.load(), restores);
    testing_support::tick(editor.main());
    const int lastMode = 2; // of states[(restores - 1) % 2]
    for (int n = 0; n < Quorvane::PluginProcessor::numBlocks; ++n)
        EXPECT_EQ(processor.viewModes[n].load(), lastMode) << n;
}

} // namespace
