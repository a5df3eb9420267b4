#include "helpers/AllocationGuard.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

namespace
{

/** Which of the watched parameters the rendering thread changed during one block. */
struct RenderThreadChanges : juce::AudioProcessorParameter::Listener
{
    std::thread::id renderThread;
    std::vector<juce::AudioProcessorParameter*> watched;
    int changedMask = 0; // written and read on the rendering thread only

    void parameterValueChanged(int index, float) override
    {
        if (std::this_thread::get_id() != renderThread)
            return;
        for (size_t i = 0; i < watched.size(); ++i)
            if (watched[i]->getParameterIndex() == index)
                changedMask |= 1 << i;
    }
    void parameterGestureChanged(int, bool) override {}
};

juce::String mapOf(const char* prefix)
{
    juce::String xml = "<Quorvane_MIDI_MAP>";
    for (int b = 0; b < 6; ++b)
        xml << "<" << prefix << b << " cc=\"21\"/>";
    return xml + "</Quorvane_MIDI_MAP>";
}

// Renders on one thread, as a host's audio thread does (under the callback lock, skipping
// suspended calls), while this thread edits, loads and restores maps, host state and presets.
// Every block must see one whole map: controller 21 moves all six X parameters (map A) or all
// six Y parameters (map B), never a mix. The rendering thread must not allocate. Built with
// ThreadSanitizer (see the README), the same run checks for data races.
TEST(Concurrency, RenderingWhileTheMapAndTheStateChange)
{
    CleanPresetsFolder presets;
    auto processor = makePreparedProcessor(48000.0, 128);
    auto& p = *processor;

    const auto mapA = juce::parseXML(mapOf("x_ctl_"));
    const auto mapB = juce::parseXML(mapOf("y_ctl_"));
    juce::MemoryBlock hostA, hostB;
    p.ccMapper.loadMapFromXml(*mapB);
    p.getStateInformation(hostB);
    p.ccMapper.loadMapFromXml(*mapA);
    p.getStateInformation(hostA);
    setParameter(p, "Dry_Wet", 80.0f);
    const auto preset = presets.write("Preset.qvnp", *p.saveState(false, false));

    RenderThreadChanges changes;
    for (const char* prefix : { "x_ctl_", "y_ctl_" })
        for (int b = 0; b < 6; ++b)
            changes.watched.push_back(p.parameters.getParameter(prefix + juce::String(b)));
    for (auto* parameter : changes.watched)
        parameter->addListener(&changes);

    std::atomic<bool> editing { true };
    std::atomic<int> blocks { 0 }, tornBlocks { 0 }, allocations { 0 }, nonFinite { 0 };

    std::thread render([&] {
        changes.renderThread = std::this_thread::get_id();
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        for (int block = 0; editing || block < 200; ++block)
        {
            buffer.clear();
            buffer.setSample(0, 0, 0.5f);
            midi.clear();
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, block % 128), 0);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 85, 127 * (block % 2)), 1);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 30, 64), 2);

            const juce::ScopedLock sl(p.getCallbackLock());
            if (p.isSuspended())
                continue;
            changes.changedMask = 0;
            {
                AllocationGuard guard;
                p.processBlock(buffer, midi);
                allocations += (int) guard.count();
            }
            if (changes.changedMask != 0x03f && changes.changedMask != 0xfc0)
                ++tornBlocks;
            if (! allFinite(buffer))
                ++nonFinite;
            ++blocks;
        }
    });

    while (blocks == 0)
        std::this_thread::yield();
    for (int i = 0; i < 400; ++i)
    {
        switch (i % 6)
        {
            case 0: p.ccMapper.loadMapFromXml(*(i % 12 == 0 ? mapB : mapA)); break;
            case 1: p.ccMapper.mapLastCCToParameter("x_seq_direction_5"); break;
            case 2: p.ccMapper.clearCCMapping("x_seq_direction_5"); break;
            case 3:
            {
                const auto& host = i % 12 == 3 ? hostA : hostB;
                p.setStateInformation(host.getData(), (int) host.getSize());
                break;
            }
            case 4: p.loadPresetFile(preset); break;
            case 5: p.ccMapper.loadMapFromXml(*(i % 12 == 5 ? mapA : mapB)); break;
        }
        p.dispatchDeferredMidi(); // frees retired snapshots, forwards the randomize trigger
        std::this_thread::yield();
    }
    editing = false;
    render.join();

    for (auto* parameter : changes.watched)
        parameter->removeListener(&changes);

    EXPECT_GE(blocks.load(), 200);
    EXPECT_EQ(tornBlocks.load(), 0);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0);
}

} // namespace
