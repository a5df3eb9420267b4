// Loads the built VST3 (by bundle path) and LV2 (by URI) through JUCE's hosting classes and
// checks what a host sees: identity, parameters, audio and state. Nothing here links the
// plug-in's own code, so faults in the format wrappers, bundles and manifests show up too.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <tuple>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

//==============================================================================
using quorvane_host::lv2Uri;

class PluginHost
{
public:
    std::unique_ptr<juce::AudioPluginInstance> load(const std::string& formatName)
    {
        juce::String error;
        auto instance = host.load(formatName, sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << error;
        return instance;
    }

private:
    quorvane_host::PluginHost host;
};

PluginHost* pluginHost = nullptr;

//==============================================================================
struct ExpectedParameter
{
    std::string id, name, defaultText;
};

// Creation order, which is the order a VST3 host shows.
std::vector<ExpectedParameter> expectedParameters()
{
    static const char* const blockParameters[][3] = {
        { "x_ctl_", "X", "0" },
        { "y_ctl_", "Y", "0" },
        { "fx_type_ctl_", "Type", "0" },
        { "bypass_", "Bypass", "0" },
        { "x_seq_active_", "X Seq Active", "0" },
        { "x_seq_divisions_", "X Seq Rate", "16" },
        { "x_seq_steps_", "X Seq Steps", "16" },
        { "x_seq_direction_", "X Seq Direction", "0" },
        { "y_seq_active_", "Y Seq Active", "0" },
        { "y_seq_divisions_", "Y Seq Rate", "16" },
        { "y_seq_steps_", "Y Seq Steps", "16" },
        { "y_seq_direction_", "Y Seq Direction", "0" },
    };
    std::vector<ExpectedParameter> expected;

    for (int block = 0; block < 6; ++block)
        for (const auto& [id, suffix, defaultText] : blockParameters)
            expected.push_back({ id + std::to_string(block), "FX " + std::to_string(block + 1) + " " + suffix,
                                 defaultText });

    expected.push_back({ "Input_Amp", "Input Amp", "0" });
    expected.push_back({ "Output_Amp", "Output Amp", "0" });
    expected.push_back({ "Dry_Wet", "Dry/Wet", "100" });
    return expected;
}

// The id a host stores automation and presets against. The VST3 wrapper hashes the string id.
juce::String hostIdOf(const std::string& format, const std::string& id)
{
    if (format == "VST3")
        return juce::String((juce::uint32) juce::String(id).hashCode() & 0x7fffffffu);

    // JUCE's LV2 host marks parameters that are identified by URI rather than by port symbol.
    return "des:" + lv2Uri + ":" + id;
}

// The plug-in's own parameters; both wrappers add a host bypass of their own, which the host
// reports as its bypass parameter.
std::vector<juce::AudioProcessorParameter*> pluginParameters(juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> result;

    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            result.push_back(parameter);

    return result;
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : pluginParameters(plugin))
        if (parameter->getName(100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

using Settings = std::vector<std::pair<const char*, float>>;

// Values in the parameter's own units. Both hosts turn text into a normalised value the way the
// plug-in declares its range, which differs between the formats for skewed ranges.
void setParameters(juce::AudioPluginInstance& plugin, const Settings& settings)
{
    for (const auto& [name, value] : settings)
        if (auto* parameter = findParameter(plugin, name))
            parameter->setValue(parameter->getValueForText(juce::String(value)));
}

//==============================================================================
void render(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       std::min(blockSize, buffer.getNumSamples() - start));
        plugin.processBlock(block, midi);
    }
}

// Both hosts hand parameter changes and restored state to the plug-in with the next process
// call, so a block has to run before the plug-in reflects them.
void processSilence(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    render(plugin, silence);
}

//==============================================================================
class HostedPlugin : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = pluginHost->load(GetParam());
        ASSERT_NE(plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P(HostedPlugin, IdentityAndStereoBuses)
{
    EXPECT_EQ(plugin->getName(), "Quorvane");
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());

    // Hosts list the programs by name: a blank one shows as "()". The LV2 lists its one
    // program as a preset; JUCE's VST3 wrapper shows no program list for a single program.
    EXPECT_EQ(plugin->getNumPrograms(), GetParam() == "LV2" ? 1 : 0);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_EQ(plugin->getProgramName(i), "Default") << "program " << i;

    ASSERT_EQ(plugin->getBusCount(true), 1);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ(plugin->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const struct
    {
        juce::AudioChannelSet in, out;
        bool supported;
    } layouts[] = { { stereo, stereo, true }, { mono, mono, false }, { mono, stereo, false } };

    for (const auto& layout : layouts)
    {
        juce::AudioProcessor::BusesLayout requested;
        requested.inputBuses.add(layout.in);
        requested.outputBuses.add(layout.out);
        EXPECT_EQ(plugin->checkBusesLayoutSupported(requested), layout.supported)
            << layout.in.getDescription() << " in, " << layout.out.getDescription() << " out";
    }
}

TEST_P(HostedPlugin, ParametersFollowTheIdAndNameScheme)
{
    const auto expected = expectedParameters();
    const auto parameters = pluginParameters(*plugin);
    ASSERT_EQ(parameters.size(), 75u);

    // JUCE's LV2 host lists parameters sorted by URI, so match them by id there.
    std::map<juce::String, juce::AudioProcessorParameter*> byHostId;
    for (auto* parameter : parameters)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            byHostId[hosted->getParameterID()] = parameter;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE(row.id);
        const auto found = byHostId.find(hostIdOf(GetParam(), row.id));
        ASSERT_NE(found, byHostId.end());
        auto* parameter = found->second;

        if (GetParam() == "VST3")
        {
            EXPECT_EQ(parameter, parameters[i]);
        }

        EXPECT_EQ(parameter->getName(100), juce::String(row.name));

        const auto defaultValue = parameter->getValueForText(row.defaultText);
        EXPECT_NEAR(parameter->getDefaultValue(), defaultValue, 1.0e-4);
        EXPECT_NEAR(parameter->getValue(), defaultValue, 1.0e-4);
    }
}

//==============================================================================
struct AudioCase
{
    const char* description;
    Settings settings;
    double expectedGainDb;
};

// The default chain passes audio through; a 1 kHz tone is far above the DC blocker.
const AudioCase audioCases[] = {
    { "default chain", {}, 0.0 },
    { "Output Amp -6 dB", { { "Output Amp", -6.0f } }, -6.0 },
    { "Input Amp -12 dB", { { "Input Amp", -12.0f } }, -12.0 },
    // Equal-power mix of two equal signals: each path at about 0.7077.
    { "Dry/Wet 50 %", { { "Dry/Wet", 50.0f } }, 3.02 },
    // The output gain acts on the processed path only.
    { "Dry/Wet 0 % with Output Amp -20 dB", { { "Dry/Wet", 0.0f }, { "Output Amp", -20.0f } }, 0.0 },
};

double rmsDb(const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    return juce::Decibels::gainToDecibels((double) buffer.getRMSLevel(channel, start, buffer.getNumSamples() - start),
                                          -200.0);
}

TEST_P(HostedPlugin, ProcessesASineAsParametersSay)
{
    // Different levels per channel catch swapped or merged channels.
    const float amplitudes[] = { 0.5f, 0.2f };
    const int numSamples = (int) sampleRate / 2;
    const int measureFrom = numSamples / 2; // after the 60 ms ramps and the DC blocker's settling

    juce::AudioBuffer<float> input(2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            input.setSample(c, i,
                            amplitudes[c]
                                * (float) std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

    for (const auto& testCase : audioCases)
    {
        SCOPED_TRACE(testCase.description);
        auto instance = pluginHost->load(GetParam());
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(sampleRate, blockSize);
        setParameters(*instance, testCase.settings);

        auto output = input;
        render(*instance, output);

        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(rmsDb(output, c, measureFrom) - rmsDb(input, c, measureFrom), testCase.expectedGainDb, 0.05)
                << "channel " << c;
    }
}

//==============================================================================
TEST_P(HostedPlugin, StateRoundTripsIntoAFreshInstance)
{
    const Settings changes = { { "FX 1 X", 0.25f },           { "FX 3 Type", 5.0f },     { "FX 4 Bypass", 1.0f },
                               { "FX 2 X Seq Steps", 8.0f },   { "FX 6 Y Seq Direction", 2.0f },
                               { "Output Amp", -12.0f },       { "Dry/Wet", 40.0f } };

    plugin->prepareToPlay(sampleRate, blockSize);
    setParameters(*plugin, changes);
    processSilence(*plugin);

    for (const auto& [name, value] : changes)
    {
        if (auto* parameter = findParameter(*plugin, name))
        {
            ASSERT_NEAR(parameter->getValue(), parameter->getValueForText(juce::String(value)), 1.0e-4) << name;
        }
    }

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto restored = pluginHost->load(GetParam());
    ASSERT_NE(restored, nullptr);
    restored->prepareToPlay(sampleRate, blockSize);
    restored->setStateInformation(state.getData(), (int) state.getSize());
    processSilence(*restored);

    const auto original = pluginParameters(*plugin);
    const auto copy = pluginParameters(*restored);
    ASSERT_EQ(copy.size(), original.size());

    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_NEAR(copy[i]->getValue(), original[i]->getValue(), 1.0e-4) << original[i]->getName(100);

    // Saving again gives the same document: nothing outside the parameters was lost either.
    juce::MemoryBlock stateAgain;
    restored->getStateInformation(stateAgain);
    EXPECT_EQ(stateAgain, state);
}

//==============================================================================
/** JUCE's LV2 host keeps an LV2's state as lilv's Turtle, with the plug-in's own state document
    inside as one base64 string. */
class Lv2HostState
{
public:
    explicit Lv2HostState(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        turtle = state.toString();
        const int keyAt = turtle.indexOf(lv2Uri + ":StateString>");
        begin = turtle.indexOfChar(keyAt, '"') + 1;
        end = turtle.indexOfChar(begin, '"');
        if (keyAt < 0 || begin <= 0 || end < 0)
        {
            ADD_FAILURE() << "no plug-in state in the host's state:\n" << turtle;
            return;
        }
        juce::MemoryBlock binary;
        binary.fromBase64Encoding(turtle.substring(begin, end));
        document = juce::AudioProcessor::getXmlFromBinary(binary.getData(), (int) binary.getSize());
        if (document == nullptr)
            ADD_FAILURE() << "the plug-in's state is not a document";
    }

    /** The state with the document as it is now, for setStateInformation. */
    juce::MemoryBlock withDocument() const
    {
        juce::MemoryBlock binary;
        juce::AudioProcessor::copyXmlToBinary(*document, binary);
        const auto edited = turtle.substring(0, begin) + binary.toBase64Encoding() + turtle.substring(end);
        return juce::MemoryBlock(edited.toRawUTF8(), edited.getNumBytesAsUTF8());
    }

    double parameterValue(const juce::String& id) const
    {
        if (document != nullptr)
            if (const auto* parameters = document->getChildByName("Quorvane"))
                for (const auto* parameter : parameters->getChildIterator())
                    if (parameter->getStringAttribute("id") == id)
                        return parameter->getDoubleAttribute("value", -1.0);
        return -1.0;
    }

    std::unique_ptr<juce::XmlElement> document;

private:
    juce::String turtle;
    int begin = 0, end = 0;
};

TEST(HostedLv2, AMappedControllerMovesXThroughTheMidiInput)
{
    // The LV2 takes the transport through an input of its own; MIDI still comes in through the
    // input that also takes parameter changes. (JUCE's LV2 host does not follow the values the
    // plug-in reports, so they are read from its state.)
    auto plugin = pluginHost->load("LV2");
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);
    processSilence(*plugin);

    Lv2HostState state(*plugin);
    ASSERT_NE(state.document, nullptr);
    state.document->deleteAllChildElementsWithTagName("Quorvane_MIDI_MAP");
    state.document->addChildElement(juce::parseXML("<Quorvane_MIDI_MAP><x_ctl_0 cc=\"20\"/></Quorvane_MIDI_MAP>").release());
    const auto mapped = state.withDocument();
    plugin->setStateInformation(mapped.getData(), (int) mapped.getSize());
    processSilence(*plugin);

    for (const int value : { 127, 0, 100 })
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, value), 100);
        plugin->processBlock(buffer, midi);

        const Lv2HostState after(*plugin);
        // X moves in steps of 0.001.
        EXPECT_NEAR(after.parameterValue("x_ctl_0"), value / 127.0, 5.0e-4) << "controller value " << value;
        EXPECT_EQ(after.parameterValue("y_ctl_0"), 0.0);
    }
}

std::string formatName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, ::testing::Values("VST3", "LV2"), formatName);

//==============================================================================
long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** A host's rendering thread lives long: its stack is resident before it loads a session. */
[[gnu::noinline]] void touchStack()
{
    volatile char stack[256 * 1024];
    for (size_t i = 0; i < sizeof(stack); i += 1024)
        stack[i] = 0;
}

constexpr int numEffectTypes = 24;

/** A session load in a host that restores and renders on one thread, as offline and scripted
    hosts do: a new instance is prepared, then the effect in slot 1 arrives, either with a saved
    state or as a parameter while the host says it renders offline, and the host renders at once.
    Either way the effect is resident before the render writes it, so the render takes no page
    fault in the plug-in. */
enum class EffectArrives
{
    withTheState,
    asAParameterOffline
};

class SessionLoadOnOneThread : public ::testing::TestWithParam<std::tuple<std::string, EffectArrives, int>>
{
};

TEST_P(SessionLoadOnOneThread, TakesNoPageFaultAfterTheEffectArrives)
{
    const auto& [format, arrives, type] = GetParam();
    const Settings effect = { { "FX 1 Type", (float) type }, { "FX 1 X", 0.5f }, { "FX 1 Y", 0.5f } };
    touchStack();

    juce::MemoryBlock saved;
    {
        auto author = pluginHost->load(format);
        ASSERT_NE(author, nullptr);
        author->prepareToPlay(sampleRate, blockSize);
        setParameters(*author, effect);
        processSilence(*author);
        author->getStateInformation(saved);
    }

    juce::AudioBuffer<float> noise(2, blockSize);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;

    auto plugin = pluginHost->load(format);
    ASSERT_NE(plugin, nullptr);
    plugin->setNonRealtime(arrives == EffectArrives::asAParameterOffline);
    plugin->prepareToPlay(sampleRate, blockSize);
    // The host's own first process call touches its buffers, and this thread is now the one
    // that renders: run a THRU chain first.
    buffer.clear();
    plugin->processBlock(buffer, midi);

    if (arrives == EffectArrives::withTheState)
        plugin->setStateInformation(saved.getData(), (int) saved.getSize());
    else
        setParameters(*plugin, effect); // delivered with the next process call

    // A restore makes the effect resident before it returns. A parameter arrives with a block:
    // rendering offline, that block makes the effect resident at once, on this thread, which
    // counts those pages as its faults; none may come after it.
    const long before = minorFaultsOfThisThread();
    long afterFirstBlock = 0;
    for (int b = 0; b < (int) (4.0 * sampleRate) / blockSize; ++b)
    {
        buffer.makeCopyOf(noise, true);
        plugin->processBlock(buffer, midi);
        if (b == 0)
            afterFirstBlock = minorFaultsOfThisThread();
    }
    const long after = minorFaultsOfThisThread();
    EXPECT_EQ(after - (arrives == EffectArrives::withTheState ? before : afterFirstBlock), 0);

    auto* typeParameter = findParameter(*plugin, "FX 1 Type");
    ASSERT_NE(typeParameter, nullptr);
    EXPECT_EQ(typeParameter->getText(typeParameter->getValue(), 100).getIntValue(), type)
        << "the effect was not selected";
}

std::string sessionLoadName(const ::testing::TestParamInfo<std::tuple<std::string, EffectArrives, int>>& info)
{
    const auto& [format, arrives, type] = info.param;
    return format + (arrives == EffectArrives::withTheState ? "_state_type" : "_offlineParameter_type")
         + std::to_string(type);
}

INSTANTIATE_TEST_SUITE_P(EveryType, SessionLoadOnOneThread,
                         ::testing::Combine(::testing::Values("VST3", "LV2"),
                                            ::testing::Values(EffectArrives::withTheState, EffectArrives::asAParameterOffline),
                                            ::testing::Range(1, numEffectTypes)),
                         sessionLoadName);

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    const quorvane_host::ScopedEmptyHome home;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        PluginHost host;
        pluginHost = &host;
        result = RUN_ALL_TESTS();
        pluginHost = nullptr;
    }
    return result;
}
