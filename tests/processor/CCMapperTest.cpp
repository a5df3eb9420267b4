/*
 * Tests the processor's MIDI controller mapping: learning the last controller for a parameter,
 * applying controller values during processBlock, the special handling of controllers 85 and 123,
 * reading maps from XML and files, and which saved forms carry the map. MIDI reaches the mapper
 * through renderMidiBlock or processBlock on a prepared processor. The mapper applies only the
 * last value of each controller, once per block. Controller 85 broadcasts a change to listeners
 * only while the map is empty. The final test checks that the MIDI step runs without heap
 * allocation.
 */
#include "helpers/AllocationGuard.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Builds a controller message; channel 1 unless given.
juce::MidiMessage cc(int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent(channel, controller, value);
}

/** Counts the value notifications of one parameter. */
struct ValueCounter : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction, so a counter must not outlive its
    // parameter.
    explicit ValueCounter(juce::AudioProcessorParameter* p) : parameter(p) { parameter->addListener(this); }
    ~ValueCounter() override { parameter->removeListener(this); }
    // Counts every value notification, whatever the new value.
    void parameterValueChanged(int, float) override { ++count; }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessorParameter* parameter;
    int count = 0;
};

// Counts the change broadcasts the mapper sends to its listeners.
struct TriggerCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class CCMapper : public ::testing::Test
{
protected:
    CleanPresetsFolder presets;
    // The processor is declared before mapper, so the reference below binds to a processor that
    // already exists.
    std::unique_ptr<Quorvane::PluginProcessor> processor = makePreparedProcessor(48000.0, 256);
    Quorvane::CCMapper& mapper = processor->ccMapper;

    // Normalised 0 to 1 value of the parameter.
    float value(const char* id) const { return processor->parameters.getParameter(id)->getValue(); }

    void block(std::initializer_list<juce::MidiMessage> messages) { renderMidiBlock(*processor, messages); }

    /** Learns the controller for the parameter the way a user does: move it, then map. */
    void learn(const char* id, int controller)
    {
        // Value 0 makes the controller the last one seen without moving anything that is already
        // mapped to it.
        block({ cc(controller, 0) });
        mapper.mapLastCCToParameter(id);
    }

    std::unique_ptr<juce::XmlElement> mapXml(const juce::String& text) const { return juce::parseXML(text); }
};

TEST_F(CCMapper, AppliesTheLastValueOfEachControllerOncePerBlock)
{
    learn("x_ctl_1", 21);
    ValueCounter counter(processor->parameters.getParameter("x_ctl_1"));

    // Three messages on channels 1, 5 and 16 give one notification, and only the last value
    // applies: 100 / 127, about 0.787.
    block({ cc(21, 10), cc(21, 64, 5), cc(21, 100, 16) });
    EXPECT_EQ(counter.count, 1);
    EXPECT_NEAR(value("x_ctl_1"), 100.0f / 127.0f, 0.0005f) << "any channel";

    // The ends of the range: 127 maps to exactly 1 and 0 to exactly 0.
    block({ cc(21, 127) });
    EXPECT_EQ(value("x_ctl_1"), 1.0f);
    block({ cc(21, 0) });
    EXPECT_EQ(value("x_ctl_1"), 0.0f);
}

TEST_F(CCMapper, OneControllerDrivesEveryParameterMappedToIt)
{
    learn("x_ctl_0", 7);
    learn("x_ctl_1", 7);
    learn("y_ctl_2", 8);

    // Controller 7 drives both of its parameters; y_ctl_2, mapped to 8, stays at 0.
    block({ cc(7, 127) });
    EXPECT_EQ(value("x_ctl_0"), 1.0f);
    EXPECT_EQ(value("x_ctl_1"), 1.0f);
    EXPECT_EQ(value("y_ctl_2"), 0.0f);
}

TEST_F(CCMapper, LearningAndClearing)
{
    // -1 means no controller has been seen yet.
    EXPECT_EQ(mapper.getLastController(), -1);
    mapper.mapLastCCToParameter("y_ctl_3");
    // Learning this early stores cc -1.
    EXPECT_EQ((int) mapper.getMap().getChildWithName("y_ctl_3")["cc"], -1) << "learning before any controller";
    // Controllers 0 and 127, the ends of the range, do not drive a -1 mapping.
    block({ cc(0, 127), cc(127, 127) });
    EXPECT_EQ(value("y_ctl_3"), 0.0f) << "-1 follows no controller";

    // Controllers 85 and 123 never become the one to learn; the last other one does.
    block({ cc(30, 1), cc(31, 1), cc(85, 0), cc(123, 0) });
    EXPECT_EQ(mapper.getLastController(), 31);
    mapper.mapLastCCToParameter("y_ctl_3");
    EXPECT_EQ(mapper.getMap().getNumChildren(), 1) << "mapping again replaces the controller";
    block({ cc(31, 127) });
    EXPECT_EQ(value("y_ctl_3"), 1.0f);

    // After clearing, controller 31 no longer moves y_ctl_3, which keeps its 1.
    mapper.clearCCMapping("y_ctl_3");
    mapper.clearCCMapping("x_ctl_5"); // nothing to clear
    EXPECT_EQ(mapper.getMap().getNumChildren(), 0);
    block({ cc(31, 0) });
    EXPECT_EQ(value("y_ctl_3"), 1.0f);
}

TEST_F(CCMapper, IgnoresAllNotesOffAndMalformedMessages)
{
    // Controller 123 is mapped here to show it is ignored even when a mapping names it.
    ASSERT_TRUE(mapper.loadMapFromXml(*mapXml(R"(<Quorvane_MIDI_MAP><x_ctl_0 cc="123"/><x_ctl_1 cc="21"/></Quorvane_MIDI_MAP>)")));
    // Makes 21 the last controller before 123 arrives.
    block({ cc(21, 0) });
    ValueCounter counter(processor->parameters.getParameter("x_ctl_0"));

    // Controller 123 neither becomes the last controller nor moves x_ctl_0, and no notification is
    // sent.
    block({ cc(123, 127) });
    EXPECT_EQ(mapper.getLastController(), 21);
    EXPECT_EQ(value("x_ctl_0"), 0.0f);
    EXPECT_EQ(counter.count, 0);

    // Data bytes above 127 cannot come from a device; they must not index past the table.
    juce::MidiBuffer midi;
    const juce::uint8 bad[][3] = { { 0xb0, 21, 200 }, { 0xb0, 200, 10 }, { 0xb0, 21, 0 } };
    for (const auto& bytes : bad)
        midi.addEvent(bytes, 3, 0);
    auto buffer = makeSilence(64);
    processor->processBlock(buffer, midi);
    EXPECT_EQ(value("x_ctl_1"), 0.0f);
    // A controller byte of 200 does not become the last controller.
    EXPECT_EQ(mapper.getLastController(), 21);
}

TEST_F(CCMapper, Controller85FiresTheRandomizerOncePerPressWhileNothingIsMapped)
{
    struct Case
    {
        const char* what;
        bool withMapping;
        std::vector<std::vector<juce::MidiMessage>> blocks;
        int triggers;
        int lastController;
    };
    // A press fires once and holding across blocks does not fire again; a block without 85, or
    // value 0, releases it. Within one block only the last value counts, so 127 then 0 fires
    // nothing. 85 never becomes the last controller, and any mapping, even one to -1, disables it.
    const Case cases[] = {
        { "held over two blocks", false, { { cc(85, 127) }, { cc(85, 127) } }, 1, -1 },
        { "released by a block without it", false, { { cc(85, 127) }, {}, { cc(85, 127) } }, 2, -1 },
        { "released by value 0", false, { { cc(85, 127) }, { cc(85, 0) }, { cc(85, 1) } }, 2, -1 },
        { "last value in the block counts", false, { { cc(85, 127), cc(85, 0) } }, 0, -1 },
        { "with other controllers", false, { { cc(85, 64), cc(21, 3) } }, 1, 21 },
        { "a mapping disables it", true, { { cc(85, 127) }, {}, { cc(85, 127) } }, 0, -1 },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case, so no press state carries over.
        auto p = makePreparedProcessor(48000.0, 256);
        if (c.withMapping)
            p->ccMapper.mapLastCCToParameter("x_ctl_0");
        TriggerCounter counter;
        p->ccMapper.addChangeListener(&counter);
        for (const auto& messages : c.blocks)
        {
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                midi.addEvent(m, 0);
            auto buffer = makeSilence(64);
            p->processBlock(buffer, midi);
            // Called after each block so that triggers are counted without the message loop, which
            // the next test uses instead.
            p->dispatchDeferredMidi();
        }
        EXPECT_EQ(counter.count, c.triggers) << c.what;
        EXPECT_EQ(p->ccMapper.getLastController(), c.lastController) << c.what;
        p->ccMapper.removeChangeListener(&counter);
    }
}

TEST_F(CCMapper, TheTriggerReachesListenersThroughTheMessageLoop)
{
    TriggerCounter counter;
    mapper.addChangeListener(&counter);
    block({ cc(85, 127) });
    // Returns true once the loop has delivered the single trigger.
    EXPECT_TRUE(runMessageLoopUntil([&] { return counter.count == 1; }));
    mapper.removeChangeListener(&counter);
}

TEST_F(CCMapper, MapFileRoundTrip)
{
    learn("x_ctl_1", 21);
    learn("y_ctl_4", 7);
    const auto file = presets.folder().getChildFile("live.mpcc");
    ASSERT_TRUE(mapper.saveMapToFile(file));
    // Mappings appear in the order they were learned, in the same CRLF text format as other XML
    // files.
    EXPECT_EQ(file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quorvane_MIDI_MAP>\r\n"
                                       "  <x_ctl_1 cc=\"21\"/>\r\n  <y_ctl_4 cc=\"7\"/>\r\n</Quorvane_MIDI_MAP>\r\n");

    auto other = makePreparedProcessor(48000.0, 256);
    ASSERT_TRUE(other->ccMapper.loadMapFromFile(file));
    EXPECT_TRUE(other->ccMapper.getMap().isEquivalentTo(mapper.getMap()));
    // The loaded map drives parameters, not just the stored tree.
    renderMidiBlock(*other, { cc(7, 127) });
    EXPECT_EQ(other->parameters.getParameter("y_ctl_4")->getValue(), 1.0f);
}

TEST_F(CCMapper, LoadingMapElements)
{
    learn("x_ctl_0", 5);
    // Every case starts again from this one-mapping map.
    const auto before = mapper.getMap();

    struct Case
    {
        const char* what;
        const char* xml;
        bool loads;
        int mappings;
    };
    // A wrong root is refused and the map is unchanged; the root name matches in any letter case;
    // an empty map loads and clears; for a repeated parameter only the first mapping is kept; text
    // is skipped and an unknown id is kept as a mapping.
    const Case cases[] = {
        { "wrong root", "<Some_Other_Map><x_ctl_1 cc=\"3\"/></Some_Other_Map>", false, 1 },
        { "root in other letter case", "<quorvane_midi_map><x_ctl_1 cc=\"3\"/></quorvane_midi_map>", true, 1 },
        { "empty map", "<Quorvane_MIDI_MAP/>", true, 0 },
        { "a parameter named twice keeps its first mapping",
          "<Quorvane_MIDI_MAP><x_ctl_1 cc=\"3\"/><x_ctl_1 cc=\"4\"/></Quorvane_MIDI_MAP>", true, 1 },
        { "text and unknown ids",
          "<Quorvane_MIDI_MAP>text<no_such_param cc=\"3\"/><x_ctl_1 cc=\"3\"/></Quorvane_MIDI_MAP>", true, 2 },
    };
    for (const auto& c : cases)
    {
        mapper.loadMapFromXml(*before.createXml());
        EXPECT_EQ(mapper.loadMapFromXml(*mapXml(c.xml)), c.loads) << c.what;
        EXPECT_EQ(mapper.getMap().getNumChildren(), c.mappings) << c.what;
        // The stored root is always named Quorvane_MIDI_MAP, even after loading a lowercase root.
        EXPECT_EQ(mapper.getMap().getType().toString(), "Quorvane_MIDI_MAP") << c.what;
        if (! c.loads)
        {
            EXPECT_TRUE(mapper.getMap().isEquivalentTo(before)) << c.what;
        }
    }

    // The first of two mappings of one parameter wins; an id that names no parameter is ignored
    // by the MIDI step but still counts as a mapping (so controller 85 stays disabled).
    mapper.loadMapFromXml(*mapXml("<Quorvane_MIDI_MAP><x_ctl_1 cc=\"3\"/><x_ctl_1 cc=\"4\"/>"
                                  "<no_such_param cc=\"4\"/></Quorvane_MIDI_MAP>"));
    // Controller 4 moves nothing, because the first mapping, 3, won.
    block({ cc(4, 127) });
    EXPECT_EQ(value("x_ctl_1"), 0.0f);
    block({ cc(3, 127) });
    EXPECT_EQ(value("x_ctl_1"), 1.0f);
}

TEST_F(CCMapper, ControllerNumbersFromFiles)
{
    // Missing or non-numeric numbers read as controller 0; out-of-range ones match nothing.
    struct Case
    {
        const char* cc;
        int controller; // -1: follows none
    };
    // Leading space and trailing letters give the leading digits, so 1e2 reads as 1 and not 100;
    // -1, 128 and the huge number match no controller.
    const Case cases[] = { { "21", 21 },     { " 21", 21 },   { "21abc", 21 },   { "abc", 0 },
                           { "", 0 },        { "-1", -1 },    { "128", -1 },     { "99999999999999999999", -1 },
                           { "+5", 5 },      { "1e2", 1 } };
    for (const auto& c : cases)
    {
        auto p = makePreparedProcessor(48000.0, 256);
        const auto xml = "<Quorvane_MIDI_MAP><x_ctl_0 cc=\"" + juce::String(c.cc) + "\"/></Quorvane_MIDI_MAP>";
        ASSERT_TRUE(p->ccMapper.loadMapFromXml(*mapXml(xml)));
        // Controllers 85 and 123 are skipped because of their own handling; each controller is
        // moved to 127 and back to 0, so the next check starts from 0.
        for (int controller = 0; controller < 128; ++controller)
        {
            if (controller == 85 || controller == 123)
                continue;
            renderMidiBlock(*p, { cc(controller, 127) });
            const bool moved = p->parameters.getParameter("x_ctl_0")->getValue() == 1.0f;
            EXPECT_EQ(moved, controller == c.controller) << "cc=\"" << c.cc << "\" controller " << controller;
            renderMidiBlock(*p, { cc(controller, 0) });
        }
    }

    auto p = makePreparedProcessor(48000.0, 256);
    ASSERT_TRUE(p->ccMapper.loadMapFromXml(*mapXml("<Quorvane_MIDI_MAP><x_ctl_0/></Quorvane_MIDI_MAP>")));
    renderMidiBlock(*p, { cc(0, 127) });
    EXPECT_EQ(p->parameters.getParameter("x_ctl_0")->getValue(), 1.0f) << "missing cc follows controller 0";
}

TEST_F(CCMapper, TravelsInTheHostStateButNotInPresets)
{
    const auto empty = processor->saveState(true, true);
    // Host state has four children with the map last, and it holds an empty map even when nothing
    // is mapped.
    ASSERT_EQ(empty->getNumChildElements(), 4);
    EXPECT_EQ(empty->getChildElement(3)->getTagName(), "Quorvane_MIDI_MAP");
    EXPECT_EQ(empty->getChildElement(3)->getNumChildElements(), 0);

    learn("x_ctl_2", 11);
    juce::MemoryBlock hostState;
    processor->getStateInformation(hostState);
    const auto presetDocument = processor->saveState(false, false);
    EXPECT_EQ(presetDocument->getChildByName("Quorvane_MIDI_MAP"), nullptr);

    auto restored = makePreparedProcessor(48000.0, 256);
    // Restoring the host state brings the map back, and the map drives parameters.
    restored->setStateInformation(hostState.getData(), (int) hostState.getSize());
    EXPECT_TRUE(restored->ccMapper.getMap().isEquivalentTo(mapper.getMap()));
    renderMidiBlock(*restored, { cc(11, 127) });
    EXPECT_EQ(restored->parameters.getParameter("x_ctl_2")->getValue(), 1.0f);

    // Restoring a preset keeps the current map, even when the document carries one.
    const auto withMap = processor->saveState(true, false);
    auto other = makePreparedProcessor(48000.0, 256);
    other->ccMapper.mapLastCCToParameter("y_ctl_0");
    const auto otherMap = other->ccMapper.getMap();
    other->restoreState(withMap.get(), false, false);
    EXPECT_TRUE(other->ccMapper.getMap().isEquivalentTo(otherMap));

    // A host state whose map child differs only in letter case still loads it.
    withMap->getChildByName("Quorvane_MIDI_MAP")->setTagName("QUORVANE_midi_map");
    // With both flags set, the map child is found despite its letter case.
    other->restoreState(withMap.get(), true, true);
    EXPECT_TRUE(other->ccMapper.getMap().isEquivalentTo(mapper.getMap()));
}

TEST_F(CCMapper, TheMidiStepDoesNotAllocate)
{
    // Two parameters share controller 21 and one more uses 22.
    learn("x_ctl_0", 21);
    learn("y_ctl_0", 21);
    learn("x_ctl_5", 22);
    // A preset file exists in the folder while blocks with a program change run.
    ASSERT_TRUE(presets.write("P.qvnp", *processor->saveState(false, false), true).existsAsFile());

    juce::MidiBuffer midi;
    // Sixty-four controller messages over 20 to 23, plus 85, 123 and a program change, so the MIDI
    // step takes each of its paths.
    for (int i = 0; i < 64; ++i)
        midi.addEvent(cc(20 + i % 4, i), i);
    midi.addEvent(cc(85, 127), 10);
    midi.addEvent(cc(123, 0), 11);
    midi.addEvent(juce::MidiMessage::programChange(1, 0), 12);
    auto buffer = makeNoise(256);

    processor->processBlock(buffer, midi); // first touches outside the guard
    // Counts heap allocations from here until the check.
    AllocationGuard guard;
    for (int i = 0; i < 8; ++i)
        processor->processBlock(buffer, midi);
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace
