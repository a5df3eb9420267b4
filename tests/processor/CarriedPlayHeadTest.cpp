// The play head between the host and the render path: LV2 hosts report the position only on
// the first block and when the transport changes; the plug-in must sound as under a host that
// reports every block.

#include "helpers/TestSupport.h"
#include "processor/CarriedPlayHead.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

/** One stretch of a host's transport: where it starts, its tempo, rolling or not. */
struct Segment
{
    juce::int64 start;
    double bpm;
    bool playing;
    int blocks;
};

/** Reports every block (as VST3 hosts do) or, as LV2 hosts do, only on the first block of
    each segment, i.e. at the start and on every stop, start, locate or tempo change. */
class ScriptedHost : public juce::AudioPlayHead
{
public:
    enum class Mode { everyBlock, onChange, never };

    explicit ScriptedHost(Mode m) : mode(m) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! report)
            return {};
        return position;
    }

    Mode mode;
    bool report = false;
    PositionInfo position;
};

// Host blocks of several lengths, one longer than the prepared size (rendered in pieces).
const int blockLengths[] = { 512, 300, 1500, 64, 512, 7, 480 };

/** Renders noise through the processor as the host plays the segments; host nullptr renders
    without a play head, with the same blocks. */
juce::AudioBuffer<float> render(Quorvane::PluginProcessor& processor, ScriptedHost* host,
                                const std::vector<Segment>& segments)
{
    int total = 0, k = 0;
    for (const auto& s : segments)
        for (int b = 0; b < s.blocks; ++b)
            total += blockLengths[k++ % std::size(blockLengths)];

    auto buffer = makeNoise(total, 0.5f, 4);
    // Bursts give the delays something to repeat.
    for (int i = 0; i < total; ++i)
        if ((i / 4000) % 4 != 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, 0.0f);

    juce::MidiBuffer midi;
    int offset = 0;
    k = 0;
    for (const auto& s : segments)
    {
        juce::int64 elapsed = 0;
        for (int b = 0; b < s.blocks; ++b)
        {
            const int len = blockLengths[k++ % std::size(blockLengths)];
            if (host != nullptr)
            {
                auto& p = host->position;
                p = {};
                p.setTimeInSamples(s.start + elapsed);
                p.setBpm(s.bpm);
                p.setIsPlaying(s.playing);
                p.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
                p.setPpqPosition((double) (s.start + elapsed) / rate * s.bpm / 60.0);
                host->report = host->mode == ScriptedHost::Mode::everyBlock
                               || (host->mode == ScriptedHost::Mode::onChange && b == 0);
            }
            juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, offset, len);
            processor.processBlock(piece, midi);
            offset += len;
            if (s.playing)
                elapsed += len;
        }
    }
    return buffer;
}

using Settings = std::vector<std::pair<const char*, float>>;

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(juce::AudioPlayHead* host, const Settings& settings)
{
    auto processor = makePreparedProcessor(rate, preparedBlock, host);
    for (const auto& [id, value] : settings)
        setParameter(*processor, id, value);
    for (int k = 0; k < 16; ++k)
        processor->xSequenceData[0][(size_t) k] = (float) ((k * 7) % 16) / 15.0f;
    return processor;
}

struct ChainCase
{
    const char* name;
    Settings settings;
};

// The readers of the position: a sequencer, and the three tempo-synced effects.
const ChainCase chains[] = {
    { "X sequence on LPF", { { "fx_type_ctl_0", 9.0f }, { "x_seq_active_0", 1.0f }, { "y_ctl_0", 0.5f } } },
    { "PING-PONG", { { "fx_type_ctl_0", 2.0f }, { "x_ctl_0", 0.3f }, { "y_ctl_0", 0.6f } } },
    { "BOT DELAY", { { "fx_type_ctl_0", 13.0f }, { "x_ctl_0", 0.5f }, { "y_ctl_0", 0.7f } } },
    { "DRILLA", { { "fx_type_ctl_0", 6.0f }, { "x_ctl_0", 0.4f }, { "y_ctl_0", 0.8f } } },
};

struct TransportCase
{
    const char* name;
    std::vector<Segment> segments;
};

const TransportCase transports[] = {
    { "rolls from 0 at 97 BPM", { { 0, 97.0, true, 240 } } },
    { "starts from a stop mid-song", { { 300000, 97.0, false, 40 }, { 300000, 97.0, true, 200 } } },
    { "stops and starts again", { { 0, 97.0, true, 100 }, { 50000, 97.0, false, 60 }, { 50000, 97.0, true, 100 } } },
    { "locates while rolling", { { 0, 97.0, true, 100 }, { 700000, 97.0, true, 100 }, { 1234, 97.0, true, 60 } } },
    { "changes tempo while rolling", { { 0, 97.0, true, 100 }, { 60000, 143.0, true, 100 }, { 120000, 61.0, true, 60 } } },
};

TEST(CarriedPlayHead, HostReportingOnlyOnChangesSoundsAsOneReportingEveryBlock)
{
    for (const auto& chain : chains)
    {
        for (const auto& transport : transports)
        {
            SCOPED_TRACE(std::string(chain.name) + ", " + transport.name);
            ScriptedHost everyBlock(ScriptedHost::Mode::everyBlock), onChange(ScriptedHost::Mode::onChange);
            auto a = makeProcessor(&everyBlock, chain.settings);
            auto b = makeProcessor(&onChange, chain.settings);
            const auto reference = render(*a, &everyBlock, transport.segments);
            EXPECT_TRUE(identical(render(*b, &onChange, transport.segments), reference));

            // The chain does follow the host: without a play head it sounds different.
            auto c = makeProcessor(nullptr, chain.settings);
            EXPECT_FALSE(identical(render(*c, nullptr, transport.segments), reference));
        }
    }
}

TEST(CarriedPlayHead, HostThatNeverReportsIsNoPlayHead)
{
    const std::vector<Segment> segments = { { 0, 97.0, true, 200 } };
    for (const auto& chain : chains)
    {
        ScriptedHost silent(ScriptedHost::Mode::never);
        auto a = makeProcessor(&silent, chain.settings);
        auto b = makeProcessor(nullptr, chain.settings);
        EXPECT_TRUE(identical(render(*a, &silent, segments), render(*b, nullptr, segments))) << chain.name;
    }
}

TEST(CarriedPlayHead, CarriesTimeAndMusicalPositionWhileRolling)
{
    ScriptedHost host(ScriptedHost::Mode::never);
    auto& p = host.position;
    p.setTimeInSamples(1000);
    p.setTimeInSeconds(1000.0 / rate);
    p.setBpm(120.0);
    p.setIsPlaying(true);
    p.setTimeSignature(juce::AudioPlayHead::TimeSignature { 3, 4 });
    p.setPpqPosition(2.0);
    p.setPpqPositionOfLastBarStart(0.0);
    p.setBarCount(0);
    p.setHostTimeNs(123456789u);

    Quorvane::CarriedPlayHead carried;
    carried.prepare(rate);
    EXPECT_EQ(carried.beginBlock(&host, 24000), nullptr) << "nothing reported yet";

    host.report = true;
    ASSERT_EQ(carried.beginBlock(&host, 24000), &carried);
    host.report = false;

    // Half a second per block at 120 BPM: one quarter note; bars of three quarters.
    struct Expected { juce::int64 time; double ppq, barStart; juce::int64 bars; };
    const Expected blocks[] = { { 25000, 3.0, 3.0, 1 }, { 49000, 4.0, 3.0, 1 }, { 73000, 5.0, 3.0, 1 },
                                { 97000, 6.0, 6.0, 2 } };
    for (const auto& e : blocks)
    {
        ASSERT_EQ(carried.beginBlock(&host, 24000), &carried);
        const auto now = carried.getPosition();
        ASSERT_TRUE(now.hasValue());
        EXPECT_EQ(*now->getTimeInSamples(), e.time);
        EXPECT_DOUBLE_EQ(*now->getTimeInSeconds(), (double) e.time / rate);
        EXPECT_DOUBLE_EQ(*now->getPpqPosition(), e.ppq);
        EXPECT_DOUBLE_EQ(*now->getPpqPositionOfLastBarStart(), e.barStart);
        EXPECT_EQ(*now->getBarCount(), e.bars);
        EXPECT_EQ(*now->getBpm(), 120.0);
        EXPECT_TRUE(now->getIsPlaying());
        EXPECT_FALSE(now->getHostTimeNs().hasValue()) << "a stale wall-clock stamp";
    }

    // A stopped transport stays where it was reported.
    p.setIsPlaying(false);
    p.setTimeInSamples(5000);
    host.report = true;
    carried.beginBlock(&host, 512);
    host.report = false;
    carried.beginBlock(&host, 512);
    EXPECT_EQ(*carried.getPosition()->getTimeInSamples(), 5000);

    // A re-prepare at the same rate (a preset load) keeps the position; a new rate forgets it.
    carried.prepare(rate);
    EXPECT_EQ(carried.beginBlock(&host, 512), &carried);
    carried.prepare(96000.0);
    EXPECT_EQ(carried.beginBlock(&host, 512), nullptr);
    EXPECT_EQ(carried.beginBlock(nullptr, 512), nullptr);
}

} // namespace
