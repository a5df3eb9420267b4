// quorvane-render: renders a WAV file through the plug-in offline.

#include "editor/PluginEditor.h"
#include "persistence/XmlFiles.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <vector>

namespace
{

const char* const usage = R"(usage: quorvane-render [options] INPUT.wav OUTPUT.wav
       quorvane-render [options] --editor-png FILE [INPUT.wav OUTPUT.wav]
  --list-params          print one line per parameter, tab-separated: index, id, name,
                         min, max, default, text of the default; exit (no files needed)
  --state FILE           restore a state document (a preset file or any XML state document)
                         before rendering
  --preset NAME          load a preset by name before rendering: the user's presets first,
                         then the factory bank; Category/Name picks one category's
  --list-presets         print one line per preset, tab-separated: category, name, path
                         (factory presets without a file: "built-in"); exit
  --set ID=VALUE         set parameter ID to VALUE in its own units (e.g. fx_type_ctl_0=15,
                         Dry_Wet=50, x_seq_active_2=1); repeatable; applied after --state
  --steps N:AXIS=v0,...  set the 16 step values of block N (0..5), AXIS x or y; fewer than
                         16 values leave the rest at 0
  --bpm BPM              tempo the play head reports (default 120)
  --no-playhead          render without a play head
  --block N              block size (default 512); the last block may be shorter
  --tail SECONDS         append this much silence to the input (default 0)
  --save-state FILE      after rendering, write the state document (with MIDI map and view
                         modes) as XML
  --midi FILE.mid        feed the events of a standard MIDI file (format 0 or 1, with its
                         tempo map) into the blocks at their times: mapped controllers,
                         controller 85 and program changes act as they would in a host
  --midi-map FILE.mpcc   load a MIDI map file before rendering (after --state)
  --editor-png FILE      write a PNG snapshot of the editor window (after rendering, if files
                         are given, so that the output display shows the end of the output)
  --editor-width W       width of that window in pixels, 245..7840 (default 980); the height
                         follows the 980 x 600 design ratio
)";

struct RenderError
{
    juce::String message;
};

[[noreturn]] void fail(const juce::String& message)
{
    throw RenderError { message };
}

/** A transport that plays from sample 0 at a fixed tempo in 4/4; the renderer moves it. */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double sampleRate = 44100.0;
    juce::int64 time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setTimeSignature(TimeSignature { 4, 4 });
        info.setTimeInSamples(time);
        info.setTimeInSeconds((double) time / sampleRate);
        const double ppq = (double) time / sampleRate * bpm / 60.0;
        info.setPpqPosition(ppq);
        info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
        info.setIsPlaying(true);
        return info;
    }
};

struct StepsOption
{
    int block = 0;
    int axis = 0;
    std::vector<float> values;
};

struct Options
{
    bool listParams = false, listPresets = false;
    juce::String presetName;
    juce::String statePath, saveStatePath, inputPath, outputPath, midiPath, midiMapPath;
    std::vector<std::pair<juce::String, juce::String>> sets;
    std::vector<StepsOption> steps;
    double bpm = 120.0;
    bool playHead = true;
    int blockSize = 512;
    double tailSeconds = 0.0;
    juce::String editorPngPath;
    int editorWidth = 980;
};

bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

StepsOption parseSteps(const juce::String& text)
{
    // N:AXIS=v0,v1,...
    const auto colon = text.indexOfChar(':');
    const auto equals = text.indexOfChar('=');
    if (colon <= 0 || equals <= colon + 1)
        fail("bad step syntax '" + text + "' (expected N:AXIS=v0,v1,...)");

    StepsOption steps;
    double block = 0.0;
    if (! parseNumber(text.substring(0, colon), block) || block != std::floor(block) || block < 0 || block > 5)
        fail("bad step syntax '" + text + "': block must be 0..5");
    steps.block = (int) block;

    const auto axis = text.substring(colon + 1, equals).trim().toLowerCase();
    if (axis != "x" && axis != "y")
        fail("bad step syntax '" + text + "': axis must be x or y");
    steps.axis = axis == "x" ? 0 : 1;

    const auto values = juce::StringArray::fromTokens(text.substring(equals + 1), ",", "");
    if (values.isEmpty() || values.size() > 16)
        fail("bad step syntax '" + text + "': give 1 to 16 values");
    for (const auto& v : values)
    {
        double value = 0.0;
        if (! parseNumber(v, value))
            fail("bad step syntax '" + text + "': '" + v.trim() + "' is not a number");
        if (value < 0.0 || value > 1.0)
            fail("step value " + v.trim() + " out of range 0..1");
        steps.values.push_back((float) value);
    }
    return steps;
}

Options parseArguments(const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]() -> juce::String {
            if (i + 1 >= args.size())
                fail("option " + arg + " needs a value");
            return args[++i];
        };

        if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--state")
            options.statePath = next();
        else if (arg == "--preset")
            options.presetName = next();
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--save-state")
            options.saveStatePath = next();
        else if (arg == "--midi")
            options.midiPath = next();
        else if (arg == "--midi-map")
            options.midiMapPath = next();
        else if (arg == "--set")
        {
            const auto assignment = next();
            const auto equals = assignment.indexOfChar('=');
            if (equals <= 0)
                fail("bad --set '" + assignment + "' (expected ID=VALUE)");
            options.sets.emplace_back(assignment.substring(0, equals).trim(), assignment.substring(equals + 1));
        }
        else if (arg == "--steps")
            options.steps.push_back(parseSteps(next()));
        else if (arg == "--bpm")
        {
            if (! parseNumber(next(), options.bpm) || options.bpm <= 0.0)
                fail("bad --bpm value (expected a positive number)");
        }
        else if (arg == "--no-playhead")
            options.playHead = false;
        else if (arg == "--block")
        {
            double block = 0.0;
            if (! parseNumber(next(), block) || block != std::floor(block) || block < 1 || block > 1 << 20)
                fail("bad --block value (expected a whole number from 1 to 1048576)");
            options.blockSize = (int) block;
        }
        else if (arg == "--tail")
        {
            if (! parseNumber(next(), options.tailSeconds) || options.tailSeconds < 0.0 || options.tailSeconds > 3600.0)
                fail("bad --tail value (expected seconds from 0 to 3600)");
        }
        else if (arg == "--editor-png")
            options.editorPngPath = next();
        else if (arg == "--editor-width")
        {
            double width = 0.0;
            if (! parseNumber(next(), width) || width != std::floor(width) || width < 245 || width > 7840)
                fail("bad --editor-width value (expected a whole number from 245 to 7840)");
            options.editorWidth = (int) width;
        }
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            std::exit(0);
        }
        else if (arg.startsWith("--"))
            fail("unknown option " + arg);
        else
            positional.add(arg);
    }

    if (options.listParams || options.listPresets)
        return options;
    if (options.presetName.isNotEmpty() && options.statePath.isNotEmpty())
        fail("give either --state or --preset");
    if (options.editorPngPath.isNotEmpty() && positional.isEmpty())
        return options;
    if (positional.size() != 2)
        fail("expected INPUT.wav and OUTPUT.wav");
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}

juce::File fileFromArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

void listParameters(QuorvaneAudioProcessor& processor)
{
    int index = 0;
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        const float defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
        std::cout << index++ << '\t' << parameter->getParameterID() << '\t' << parameter->getName(1024) << '\t'
                  << juce::String(range.start) << '\t' << juce::String(range.end) << '\t'
                  << juce::String(defaultValue) << '\t' << parameter->getText(parameter->getDefaultValue(), 1024)
                  << '\n';
    }
}

void applyOptions(QuorvaneAudioProcessor& processor, const Options& options)
{
    if (options.statePath.isNotEmpty())
    {
        const auto file = fileFromArgument(options.statePath);
        if (! file.existsAsFile())
            fail("cannot read state file " + file.getFullPathName());
        auto xml = quorvane::xmlfiles::readFile(file);
        if (xml == nullptr)
            fail("state file " + file.getFullPathName() + " is not well-formed XML");
        if (! xml->hasTagName(QuorvaneAudioProcessor::savedStateTag))
            fail("state file " + file.getFullPathName() + " is not a Quorvane state document");
        processor.restoreState(xml.get(), true, true);
    }

    if (options.presetName.isNotEmpty())
    {
        const auto preset = quorvane::PresetsManager::findPreset(options.presetName);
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
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters.getParameter(id));
        if (parameter == nullptr)
            fail("unknown parameter id '" + id + "' (see --list-params)");
        double value = 0.0;
        if (! parseNumber(text, value))
            fail("value '" + text + "' of " + id + " is not a number");
        const auto& range = parameter->getNormalisableRange();
        if (value < range.start || value > range.end)
            fail("value " + text.trim() + " of " + id + " out of range " + juce::String(range.start) + ".."
                 + juce::String(range.end));
        parameter->setValueNotifyingHost(parameter->convertTo0to1((float) value));
    }

    for (const auto& steps : options.steps)
    {
        auto& row = steps.axis == 0 ? processor.xSequenceData[(size_t) steps.block]
                                    : processor.ySequenceData[(size_t) steps.block];
        for (size_t k = 0; k < row.size(); ++k)
            row[k] = k < steps.values.size() ? steps.values[k] : 0.0f;
        processor.sequencesChanged = true;
    }
}

struct TimedMidiMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

/** The channel messages of a standard MIDI file with their sample positions, in time order. */
std::vector<TimedMidiMessage> readMidiFile(const juce::File& file, double sampleRate)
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
    std::vector<TimedMidiMessage> events;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack(t))
            if (! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                events.push_back({ (juce::int64) std::llround(holder->message.getTimeStamp() * sampleRate),
                                   holder->message });
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

juce::AudioBuffer<float> readInput(const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        fail("cannot read input " + file.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        fail("input " + file.getFullPathName() + " is not a readable WAV file");
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples > (juce::int64) 1 << 31)
        fail("input " + file.getFullPathName() + " has no usable audio");

    sampleRate = reader->sampleRate;
    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio((int) reader->numChannels, length);
    reader->read(&audio, 0, length, 0, true, true);
    return audio;
}

void writeOutput(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Written next to the target and renamed at the end: a failed render leaves no partial file.
    const auto temporary = file.getSiblingFile("." + file.getFileName() + ".partial");
    temporary.deleteFile();
    {
        auto stream = temporary.createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            fail("cannot write output " + file.getFullPathName());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
        {
            temporary.deleteFile();
            fail("cannot write output " + file.getFullPathName());
        }
        stream.release(); // owned by the writer now
        if (! writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()) || ! writer->flush())
        {
            writer.reset();
            temporary.deleteFile();
            fail("cannot write output " + file.getFullPathName());
        }
    }
    if (! temporary.moveFileTo(file))
    {
        temporary.deleteFile();
        fail("cannot write output " + file.getFullPathName());
    }
}

void writeEditorSnapshot(const juce::File& file, QuorvaneAudioProcessor& processor, int width)
{
    const auto image = renderEditorSnapshot(processor, width);
    const auto temporary = file.getSiblingFile("." + file.getFileName() + ".partial");
    temporary.deleteFile();
    bool written = false;
    if (auto stream = temporary.createOutputStream(); stream != nullptr && ! stream->failedToOpen())
        written = juce::PNGImageFormat().writeImageToStream(image, *stream) && stream->getStatus().wasOk();
    if (! written || ! temporary.moveFileTo(file))
    {
        temporary.deleteFile();
        fail("cannot write editor snapshot " + file.getFullPathName());
    }
}

void writeState(const juce::File& file, QuorvaneAudioProcessor& processor)
{
    const auto temporary = file.getSiblingFile("." + file.getFileName() + ".partial");
    if (! processor.saveState(true, true)->writeTo(temporary) || ! temporary.moveFileTo(file))
    {
        temporary.deleteFile();
        fail("cannot write state file " + file.getFullPathName());
    }
}

int run(const juce::StringArray& args)
{
    const auto options = parseArguments(args);
    QuorvaneAudioProcessor processor;

    if (options.listParams)
    {
        listParameters(processor);
        return 0;
    }
    if (options.listPresets)
    {
        for (const auto& preset : quorvane::PresetsManager::getPresetCatalogue())
            std::cout << preset.category << '\t' << preset.name << '\t'
                      << (preset.builtIn != nullptr ? juce::String("built-in") : preset.file.getFullPathName()) << '\n';
        return 0;
    }

    if (options.inputPath.isEmpty())
    {
        applyOptions(processor, options);
        writeEditorSnapshot(fileFromArgument(options.editorPngPath), processor, options.editorWidth);
        if (options.saveStatePath.isNotEmpty())
            writeState(fileFromArgument(options.saveStatePath), processor);
        return 0;
    }

    double sampleRate = 44100.0;
    const auto input = readInput(fileFromArgument(options.inputPath), sampleRate);
    applyOptions(processor, options);
    const auto midiEvents = options.midiPath.isNotEmpty()
                                ? readMidiFile(fileFromArgument(options.midiPath), sampleRate)
                                : std::vector<TimedMidiMessage>();

    const auto tail = (int) std::llround(options.tailSeconds * sampleRate);
    const int length = input.getNumSamples() + tail;
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    for (int c = 0; c < 2; ++c)
        audio.copyFrom(c, 0, input, juce::jmin(c, input.getNumChannels() - 1), 0, input.getNumSamples());

    RenderPlayHead playHead;
    playHead.bpm = options.bpm;
    playHead.sampleRate = sampleRate;
    processor.setPlayHead(options.playHead ? &playHead : nullptr);
    processor.setRateAndBufferSizeDetails(sampleRate, options.blockSize);
    processor.prepareToPlay(sampleRate, options.blockSize);

    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    for (int start = 0; start < length; start += options.blockSize)
    {
        const int len = juce::jmin(options.blockSize, length - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, len);
        midi.clear();
        for (; nextEvent < midiEvents.size() && midiEvents[nextEvent].sample < start + len; ++nextEvent)
            midi.addEvent(midiEvents[nextEvent].message, (int) (midiEvents[nextEvent].sample - start));
        playHead.time = start;
        processor.processBlock(block, midi);
        // No message loop here: a program change is loaded before the next block, as a host's
        // message thread would load it moments later.
        processor.dispatchDeferredMidi();
    }
    processor.releaseResources();
    processor.setPlayHead(nullptr);

    const auto outputFile = fileFromArgument(options.outputPath);
    writeOutput(outputFile, audio, sampleRate);
    if (options.saveStatePath.isNotEmpty())
        writeState(fileFromArgument(options.saveStatePath), processor);
    if (options.editorPngPath.isNotEmpty())
        writeEditorSnapshot(fileFromArgument(options.editorPngPath), processor, options.editorWidth);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.isEmpty())
    {
        std::cerr << usage;
        return 2;
    }

    try
    {
        return run(args);
    }
    catch (const RenderError& error)
    {
        std::cerr << "quorvane-render: " << error.message << std::endl;
        return 1;
    }
}
