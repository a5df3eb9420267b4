// The audio thread takes no page fault: the selected effects' memory is resident before the
// audio thread first writes it, after prepareToPlay and after a type change.

#include "helpers/TestSupport.h"

#include "dsp/EffectTypes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>

using namespace testing_support;

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int tenSeconds = 480000;

long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** A host's audio thread lives long: its stack is resident before it calls the plug-in. */
void touchStack()
{
    volatile char stack[256 * 1024];
    for (size_t i = 0; i < sizeof(stack); i += 1024)
        stack[i] = 0;
}

/** Renders the buffer in place on a thread of its own, as a host's audio thread, and returns
    the minor page faults that thread took while rendering. */
long renderOnAudioThread(Quorvane::PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    long faults = -1;
    std::thread audio([&] {
        touchStack();
        const long before = minorFaultsOfThisThread();
        renderInBlocks(processor, buffer, blockSize);
        faults = minorFaultsOfThisThread() - before;
    });
    audio.join();
    return faults;
}

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(int type, int block)
{
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    setParameter(*processor, "fx_type_ctl_" + juce::String(block), (float) type);
    setParameter(*processor, "x_ctl_" + juce::String(block), 0.5f);
    setParameter(*processor, "y_ctl_" + juce::String(block), 0.5f);
    return processor;
}

bool waitForWarmUp(Quorvane::PluginProcessor& processor)
{
    for (int i = 0; i < 1000 && ! processor.effectChain->warmUp.isSettled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return processor.effectChain->warmUp.isSettled();
}

std::string typeName(const testing::TestParamInfo<int>& info)
{
    return "type" + std::to_string(info.param);
}

class PageFaults : public testing::TestWithParam<int>
{
};

TEST_P(PageFaults, NoneInTenSecondsAfterPrepare)
{
    const int type = GetParam();
    auto processor = makeProcessor(type, 0);
    processor->prepareToPlay(rate, blockSize);
    auto buffer = makeNoise(tenSeconds, 0.5f);
    EXPECT_EQ(renderOnAudioThread(*processor, buffer), 0);
}

/** A block changes its type while the audio runs (set from a thread that is not the message
    thread: the warm-up finds it by polling). Once the warm-up finished, ten seconds take no
    fault, and the output is the one of a processor that ran the type at once, its warm-up
    racing the audio thread: the warm-up changes no sample. */
TEST_P(PageFaults, NoneAfterTypeChangeOnceWarm)
{
    const int type = GetParam();
    const auto input = makeNoise(blockSize * 4 + tenSeconds, 0.5f, 7);

    juce::AudioBuffer<float> outputs[2];
    for (int waited = 0; waited < 2; ++waited)
    {
        auto processor = makeProcessor(0, 3);
        processor->prepareToPlay(rate, blockSize);
        auto& buffer = outputs[waited];
        buffer.makeCopyOf(input);
        juce::AudioBuffer<float> start(buffer.getArrayOfWritePointers(), 2, 0, blockSize * 4);
        juce::AudioBuffer<float> rest(buffer.getArrayOfWritePointers(), 2, blockSize * 4, tenSeconds);
        renderInBlocks(*processor, start, blockSize);

        std::thread([&] { setParameter(*processor, "fx_type_ctl_3", (float) type); }).join();
        if (waited == 1)
        {
            ASSERT_TRUE(waitForWarmUp(*processor));
            EXPECT_EQ(renderOnAudioThread(*processor, rest), 0);
        }
        else
        {
            renderInBlocks(*processor, rest, blockSize);
        }
    }
    EXPECT_TRUE(identical(outputs[0], outputs[1]));
}

/** JUCE's LV2 wrapper prepares the processor when it is instantiated, and the host restores
    the state after that, from a thread that is not the plug-in's message thread, and starts the
    audio at once: the effects the state selects take no fault. */
TEST_P(PageFaults, NoneWhenTheStateArrivesAfterPrepare)
{
    const int type = GetParam();
    juce::MemoryBlock state;
    makeProcessor(type, 2)->getStateInformation(state);

    auto processor = makeProcessor(0, 2);
    processor->prepareToPlay(rate, blockSize);
    std::thread([&] { processor->setStateInformation(state.getData(), (int) state.getSize()); }).join();
    auto buffer = makeNoise(tenSeconds, 0.5f);
    EXPECT_EQ(renderOnAudioThread(*processor, buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryType, PageFaults, testing::Range(0, Quorvane::numEffectTypes), typeName);

} // namespace
