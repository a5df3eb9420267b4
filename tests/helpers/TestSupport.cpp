/*
 * Shared helpers for the tests. They build test signals (silence, sine, noise, square, impulse,
 * constants, X/Y controls) and measure them (peak, RMS, Goertzel tone amplitude, zero-crossing
 * rate). They also read and write WAV files, run the render tool as a child process and drive a
 * processor block by block, with a fake play head. `runMessageLoopUntil` steps the message loop
 * until a condition holds, and `CleanPresetsFolder` empties the presets folder for a test and
 * again when the test ends.
 */
#include "helpers/TestSupport.h"

#include "persistence/PresetsManager.h"

namespace juce
{
// JUCE's own single step of the message loop; the modal loop functions are compiled out.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{

juce::AudioBuffer<float> makeSilence(int numSamples, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    // A newly sized `AudioBuffer` holds unspecified data, so it must be cleared to be silent.
    b.clear();
    return b;
}

juce::AudioBuffer<float> makeSine(double frequency, double sampleRate, int numSamples, float amplitude, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Phase starts at zero, and every channel gets the same value.
        const auto v = (float) (amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        for (int c = 0; c < numChannels; ++c)
            b.setSample(c, i, v);
    }
    return b;
}

juce::AudioBuffer<float> makeNoise(int numSamples, float amplitude, juce::int64 seed, int numChannels)
{
    // Seeded, so the same seed always gives the same noise. Channels are filled one after another
    // from one generator, so they differ; values lie in [-amplitude, amplitude).
    juce::Random random(seed);
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

juce::AudioBuffer<float> makeSquare(int periodSamples, int numSamples, float amplitude, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // The first half of each period is positive. With an odd period such as 5, 5 / 2 = 2, so
        // samples 0 and 1 are high and samples 2 to 4 are low.
        const float v = (i % periodSamples) < periodSamples / 2 ? amplitude : -amplitude;
        for (int c = 0; c < numChannels; ++c)
            b.setSample(c, i, v);
    }
    return b;
}

juce::AudioBuffer<float> makeImpulse(int numSamples, int position, float amplitude, int numChannels)
{
    auto b = makeSilence(numSamples, numChannels);
    // An out-of-range position leaves the buffer silent instead of failing.
    if (position >= 0 && position < numSamples)
        for (int c = 0; c < numChannels; ++c)
            b.setSample(c, position, amplitude);
    return b;
}

juce::AudioBuffer<float> makeConstant(float value, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), value, numSamples);
    return b;
}

juce::AudioBuffer<float> makeControls(float x, float y, int numSamples)
{
    juce::AudioBuffer<float> c(2, numSamples);
    juce::FloatVectorOperations::fill(c.getWritePointer(0), x, numSamples);
    juce::FloatVectorOperations::fill(c.getWritePointer(1), y, numSamples);
    return c;
}

void processEffect(Quorvane::EffectProcessor& effect, juce::AudioBuffer<float>& buffer, float x, float y,
                   int blockSize, juce::AudioPlayHead* playHead)
{
    // One control block of full length serves every piece, including a shorter last piece.
    const auto controls = makeControls(x, y, blockSize);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int len = juce::jmin(blockSize, buffer.getNumSamples() - start);
        // This `AudioBuffer` refers to the caller's channel data at an offset, so the effect
        // processes `buffer` in place.
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
        effect.process(piece, controls, playHead);
    }
}

float peak(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // A negative count means "to the end"; for example, 100 samples starting at 40 gives 60.
    if (numSamples < 0)
        numSamples = buffer.getNumSamples() - startSample;
    // The largest absolute sample across all channels in the range.
    return buffer.getMagnitude(startSample, numSamples);
}

float rms(const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples)
{
    if (numSamples < 0)
        numSamples = buffer.getNumSamples() - startSample;
    return buffer.getRMSLevel(channel, startSample, numSamples);
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite(buffer.getSample(c, i)))
                return false;
    return true;
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c), sizeof(float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

double toneAmplitude(const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                     double frequency, double sampleRate)
{
    // Goertzel recurrence at one frequency: s1 and s2 carry the last two filter states across the
    // samples.
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const double k = 2.0 * std::cos(w);
    const float* data = buffer.getReadPointer(channel, startSample);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double s0 = data[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude of the DFT bin, with `max` absorbing tiny negatives from
    // rounding. The amplitude is 2|X| / N: a unit sine filling whole cycles gives |X| near N / 2,
    // so the result is near 1.
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / numSamples;
}

double zeroCrossingRate(const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                        double sampleRate)
{
    const float* data = buffer.getReadPointer(channel, startSample);
    int crossings = 0;
    for (int i = 1; i < numSamples; ++i)
        if ((data[i - 1] < 0.0f) != (data[i] < 0.0f))
            ++crossings;
    // Crossings per second; a sine of f Hz gives about 2f. For example, 1000 Hz at 48 kHz over
    // 4800 samples gives about 200 crossings, and 200 * 48000 / 4800 = 2000.
    return crossings * sampleRate / numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    // With no position, the processor sees the same empty result as from a host that gives no play
    // head.
    if (! hasPosition)
        return {};
    PositionInfo info;
    // Tempo is optional, while sample time, play state and a 4/4 signature are always reported.
    if (hasTempo)
        info.setBpm(bpm);
    info.setTimeInSamples(timeInSamples);
    info.setIsPlaying(playing);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
    return info;
}

WavData readWav(const juce::File& file)
{
    WavData data;
    auto stream = file.createInputStream(); // the reader would crash on a missing file's null stream
    if (stream == nullptr)
        return data;
    juce::WavAudioFormat format;
    // The reader takes the stream, and the `true` argument also has it deleted if opening fails,
    // so nothing leaks on either path.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return data;
    data.sampleRate = reader->sampleRate;
    data.bitsPerSample = reader->bitsPerSample;
    data.buffer.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    // The two `true` arguments fill the left and right channels from the file.
    reader->read(&data.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    data.valid = true;
    return data;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Deleted first because `createOutputStream` appends to an existing file instead of replacing
    // it.
    file.deleteFile();
    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.release(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    // Writes 32-bit samples; the file is finished when `writer` is destroyed on return.
    return writer != nullptr && writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

RenderToolResult runRenderTool(const juce::StringArray& args)
{
    juce::StringArray command { QUORVANE_RENDER_PATH };
    command.addArray(args);
    juce::ChildProcess process;
    RenderToolResult result;
    if (! process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // Reads until the child closes its output, before waiting, so the tool never blocks on a full
    // pipe; the wait is then capped at 60 seconds.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

void setParameter(Quorvane::PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    // `value` is in the parameter's own range and is converted to 0 to 1 first; host listeners are
    // notified as for a user change.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void renderInBlocks(Quorvane::PluginProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                    FakePlayHead* playHead)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int len = juce::jmin(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
        // The play head's time follows the block start, so each block sees its position advance;
        // for example, 512-sample blocks see 0, 512, 1024 and so on.
        if (playHead != nullptr)
            playHead->timeInSamples = start;
        // Each block receives the same empty MIDI buffer.
        processor.processBlock(piece, midi);
    }
}

std::unique_ptr<Quorvane::PluginProcessor> makePreparedProcessor(double sampleRate, int blockSize,
                                                              juce::AudioPlayHead* playHead)
{
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    // The play head is attached before `prepareToPlay`, so it is in place from the first call
    // onward.
    processor->setPlayHead(playHead);
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

void renderMidiBlock(Quorvane::PluginProcessor& processor, std::initializer_list<juce::MidiMessage> messages,
                     int numSamples)
{
    juce::MidiBuffer midi;
    for (const auto& message : messages)
        midi.addEvent(message, 0);
    auto buffer = makeSilence(numSamples);
    processor.processBlock(buffer, midi);
}

bool runMessageLoopUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    // Checks once more after the deadline, so a condition that became true on the last step still
    // counts.
    return done();
}

CleanPresetsFolder::CleanPresetsFolder()
{
    clear();
    // As a returning user has it: the bank installed before, so no instance writes it again.
    juce::PropertiesFile settings(Quorvane::PluginProcessor::getSettingsFileOptions());
    settings.setValue(Quorvane::FactoryBank::installedVersionKey, Quorvane::FactoryBank::embedded().getVersion());
    settings.saveIfNeeded();
}

CleanPresetsFolder::~CleanPresetsFolder()
{
    clear();
}

juce::File CleanPresetsFolder::folder() const
{
    return Quorvane::PresetsManager::getPresetsFolder();
}

juce::File CleanPresetsFolder::programFolder() const
{
    return Quorvane::PresetsManager::getProgramChangeFolder();
}

void CleanPresetsFolder::clear() const
{
    folder().deleteRecursively();
    Quorvane::PresetsManager::createFolders();
}

juce::File CleanPresetsFolder::write(const juce::String& fileName, const juce::String& content,
                                     bool inProgramFolder) const
{
    auto file = (inProgramFolder ? programFolder() : folder()).getChildFile(fileName);
    // The parent folder is created so that file names with subfolders, such as "Bass/One.xml", can
    // be written.
    file.getParentDirectory().createDirectory();
    file.replaceWithText(content);
    return file;
}

juce::File CleanPresetsFolder::write(const juce::String& fileName, const juce::XmlElement& xml,
                                     bool inProgramFolder) const
{
    // Serialises the element to text and writes it through the string overload.
    return write(fileName, xml.toString(), inProgramFolder);
}

} // namespace testing_support
