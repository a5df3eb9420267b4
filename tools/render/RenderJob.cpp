/*
 * Builds a processor from the options and renders one input file through it into an output.
 * makeProcessor applies the state file, preset, MIDI map, --set values and step rows in that
 * order, so later ones override earlier ones. readMidiFile turns a MIDI file into time-sorted
 * events in seconds. renderFile reads the input block by block and appends tail silence. It places
 * MIDI events and the play-head position on each block, processes it, writes it and reports
 * progress. The output is committed only after the last block.
 */
#include "RenderJob.h"

#include "Console.h"
#include "InputFile.h"
#include "Progress.h"
#include "TransportPlayHead.h"

#include "persistence/XmlFiles.h"

#include <algorithm>
#include <cmath>

namespace render
{

// Relative paths resolve against the current working directory.
juce::File fileFromArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

namespace
{

void applyOptions(Quorvane::PluginProcessor& processor, const Options& options)
{
    if (options.statePath.isNotEmpty())
    {
        const auto file = fileFromArgument(options.statePath);
        if (! file.existsAsFile())
            fail("cannot read state file " + file.getFullPathName());
        auto xml = Quorvane::xmlfiles::readFile(file);
        if (xml == nullptr)
            fail("state file " + file.getFullPathName() + " is not well-formed XML");
        // Well-formed XML with any other root tag is refused here, before restoreState sees it.
        if (! xml->hasTagName(Quorvane::PluginProcessor::savedStateTag))
            fail("state file " + file.getFullPathName() + " is not a Quorvane state document");
        processor.restoreState(xml.get(), true, true);
    }

    if (options.presetName.isNotEmpty())
    {
        const auto preset = Quorvane::PresetsManager::findPreset(options.presetName);
        const auto xml = preset ? preset->readDocument() : nullptr;
        if (xml == nullptr)
            fail(preset ? "preset " + preset->path() + " is not a Quorvane state document"
                        : "no preset named '" + options.presetName + "' (see --list-presets)");
        processor.restoreState(xml.get(), false, false);
    }

    if (options.midiMapPath.isNotEmpty())
    {
        const auto file = fileFromArgument(options.midiMapPath);
        if (! file.existsAsFile())
            fail("cannot read MIDI map " + file.getFullPathName());
        if (! processor.ccMapper.loadMapFromFile(file))
            fail("MIDI map " + file.getFullPathName() + " is not a Quorvane MIDI map");
    }

    for (const auto& [id, text] : options.sets)
    {
        // The dynamic_cast is null both for an unknown ID and for a parameter that is not a
        // RangedAudioParameter.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters.getParameter(id));
        if (parameter == nullptr)
            fail("unknown parameter id '" + id + "' (see --list-params)");
        double value = 0.0;
        if (! parseNumber(text, value))
            fail("value '" + text + "' of " + id + " is not a number");
        const auto& range = parameter->getNormalisableRange();
        // The range is checked inclusively in the parameter's own units, then converted to the
        // 0..1 value it is set with.
        if (value < range.start || value > range.end)
            fail("value " + text.trim() + " of " + id + " out of range " + juce::String(range.start) + ".."
                 + juce::String(range.end));
        parameter->setValueNotifyingHost(parameter->convertTo0to1((float) value));
    }

    for (const auto& steps : options.steps)
    {
        auto& row = steps.axis == 0 ? processor.xSequenceData[(size_t) steps.block]
                                    : processor.ySequenceData[(size_t) steps.block];
        // Steps beyond the given values are set to 0, so "2:x=0.5,1" sets steps 0 and 1 and clears
        // every other step of that row.
        for (size_t k = 0; k < row.size(); ++k)
            row[k] = k < steps.values.size() ? steps.values[k] : 0.0f;
        processor.sequencesChanged = true;
    }
}

} // namespace

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor(const Options& options)
{
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    applyOptions(*processor, options);
    // Everything set up here, --set values included, is heard from the render's first sample.
    processor->startFromCurrentValues();
    return processor;
}

std::vector<MidiEvent> readMidiFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! file.existsAsFile() || ! in.openedOk())
        fail("cannot read MIDI file " + file.getFullPathName());

    juce::MidiFile midiFile;
    int format = -1;
    if (! midiFile.readFrom(in, false, &format))
        fail("MIDI file " + file.getFullPathName() + " is not a standard MIDI file");
    if (format != 0 && format != 1)
        fail("MIDI file " + file.getFullPathName() + " has format " + juce::String(format) + " (expected 0 or 1)");

    // Tempo events may sit in any track (usually the first of a format 1 file).
    midiFile.convertTimestampTicksToSeconds();
    std::vector<MidiEvent> events;
    // Meta events, tempo included, and SysEx are dropped. The tempo map was already applied when
    // the timestamps were converted to seconds.
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack(t))
            if (! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                events.push_back({ holder->message.getTimeStamp(), holder->message });
    // stable_sort keeps events with equal times in track order, and within a track in file order.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    return events;
}

void renderFile(Quorvane::PluginProcessor& processor, const Options& options, const std::vector<MidiEvent>& midiEvents,
                InputFile& input, const juce::File& outputFile, OutputFormat format, Progress& progress)
{
    const double sampleRate = input.getSampleRate();
    // For example, 2.5 s of tail at 48000 Hz is 120000 samples.
    const auto tail = (juce::int64) std::llround(options.tailSeconds * sampleRate);
    OutputFile output(outputFile, format, sampleRate, input.getExpectedLength() + tail);

    std::vector<juce::int64> eventSamples;
    eventSamples.reserve(midiEvents.size());
    // Event times are rounded to the nearest sample at the input's rate.
    for (const auto& event : midiEvents)
        eventSamples.push_back(std::llround(event.seconds * sampleRate));

    Quorvane::TransportPlayHead playHead;
    playHead.bpm = options.bpm;
    playHead.sampleRate = sampleRate;
    // With --no-playhead the processor is given no play head at all.
    processor.setPlayHead(options.playHead ? &playHead : nullptr);
    processor.setRateAndBufferSizeDetails(sampleRate, options.blockSize);
    processor.setNonRealtime(true);
    processor.prepareToPlay(sampleRate, options.blockSize);

    // Blocks fall where they would over the input and the tail joined into one buffer: the
    // block that holds the input's last samples continues with the tail's first.
    const int blockSize = options.blockSize;
    juce::AudioBuffer<float> buffer(2, blockSize);
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    juce::int64 tailLeft = tail;
    // Example with blocks of 512, a 1000-sample input and a 100-sample tail: the blocks are 512,
    // then 488 input + 24 silence, then 76 silence. The loop ends when a block has no input and no
    // tail left.
    for (juce::int64 start = 0;; start += blockSize)
    {
        int len = input.read(left, right, blockSize);
        // Silence fills only the part of the block the input left empty, and never more than the
        // tail has left.
        const auto silence = (int) std::min<juce::int64>(blockSize - len, tailLeft);
        std::fill(left + len, left + len + silence, 0.0f);
        std::fill(right + len, right + len + silence, 0.0f);
        tailLeft -= silence;
        len += silence;
        if (len == 0)
            break;

        // This buffer uses the same channel memory, limited to len samples, so a short last block
        // is processed at its true length.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, len);
        midi.clear();
        // The events are sorted, so one forward pass hands each event to the block containing its
        // sample, at its offset within that block.
        for (; nextEvent < eventSamples.size() && eventSamples[nextEvent] < start + len; ++nextEvent)
            midi.addEvent(midiEvents[nextEvent].message, (int) (eventSamples[nextEvent] - start));
        // The play head reports the --start offset plus the samples already rendered.
        playHead.time = options.startSample + start;
        processor.processBlock(block, midi);
        // No message loop here: a program change is loaded before the next block, as a host's
        // message thread would load it moments later.
        processor.dispatchDeferredMidi();

        output.write(left, right, len);
        progress.advance(len / sampleRate);
    }
    // The commit comes last. If anything fails earlier, OutputFile's destructor deletes the
    // partial file instead.
    processor.releaseResources();
    processor.setPlayHead(nullptr);
    output.commit();
}

} // namespace render
