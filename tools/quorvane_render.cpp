// quorvane-render: renders audio files through the plug-in offline.
//
// The pieces, in tools/render: the option table (Options), the input source (InputFile), the
// output sink (OutputFile), the render loop (RenderJob), the batch runner (Batch), and what
// reaches stderr (Console, Progress).

#include "render/Batch.h"
#include "render/Console.h"
#include "render/InputFile.h"
#include "render/Options.h"
#include "render/OutputFile.h"
#include "render/Progress.h"
#include "render/RenderJob.h"

#include "editor/PluginEditor.h"

#include <iostream>

namespace
{

using namespace render;

// Prints one tab-separated row for each ranged parameter: index, ID, name, range start, range end,
// default in range units, and default as text. Parameters that are not ranged are skipped without
// using up an index.
void listParameters(Quorvane::PluginProcessor& processor)
{
    int index = 0;
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        // getDefaultValue is normalised to 0..1; converting it puts the default in the same units
        // as the range columns, while getText below takes the normalised value.
        const float defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
        std::cout << index++ << '\t' << parameter->getParameterID() << '\t' << parameter->getName(1024) << '\t'
                  << juce::String(range.start) << '\t' << juce::String(range.end) << '\t'
                  << juce::String(defaultValue) << '\t' << parameter->getText(parameter->getDefaultValue(), 1024)
                  << '\n';
    }
}

void writeEditorSnapshot(const juce::File& file, Quorvane::PluginProcessor& processor, int width)
{
    // The image is rendered first. The lambda reports success only when the stream opened, the PNG
    // was encoded and the stream status is good.
    const auto image = renderEditorSnapshot(processor, width);
    writeViaTemporary(file, "editor snapshot", [&](const juce::File& temporary) {
        auto stream = temporary.createOutputStream();
        return stream != nullptr && ! stream->failedToOpen() && juce::PNGImageFormat().writeImageToStream(image, *stream)
               && stream->getStatus().wasOk();
    });
}

void writeState(const juce::File& file, Quorvane::PluginProcessor& processor)
{
    writeViaTemporary(file, "state file", [&](const juce::File& temporary) {
        return processor.saveState(true, true)->writeTo(temporary);
    });
}

int run(const juce::StringArray& args)
{
    // Help and the two listings return before any MIDI or audio is read.
    const auto options = parseArguments(args);
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.listParams)
    {
        Quorvane::PluginProcessor processor;
        listParameters(processor);
        return 0;
    }
    if (options.listPresets)
    {
        Quorvane::PluginProcessor processor; // creates the presets folder as an instance does
        for (const auto& preset : Quorvane::PresetsManager::getPresetCatalogue())
            std::cout << preset.category << '\t' << preset.name << '\t'
                      << (preset.builtIn != nullptr ? juce::String("built-in") : preset.file.getFullPathName()) << '\n';
        return 0;
    }

    // Read once, before the batch and single forms split, so both use the same events; without
    // --midi the list is empty.
    const auto midi = options.midiPath.isNotEmpty() ? readMidiFile(fileFromArgument(options.midiPath))
                                                    : std::vector<MidiEvent>();
    if (options.isBatch())
        return runBatch(options, midi);

    // Refused before any work: these files are written at the end.
    const auto statePath = fileFromArgument(options.saveStatePath);
    const auto pngPath = fileFromArgument(options.editorPngPath);
    // Both paths are checked before the processor is built or anything is rendered.
    if (options.saveStatePath.isNotEmpty())
        refuseDirectory(statePath, "state file");
    if (options.editorPngPath.isNotEmpty())
        refuseDirectory(pngPath, "editor snapshot");

    // One processor renders the input and then supplies the saved state and the editor snapshot,
    // so both show it as it is after the render. With no input, they show the processor as the
    // options left it.
    auto processor = makeProcessor(options);
    if (options.inputPath.isNotEmpty())
    {
        const auto outputFile = fileFromArgument(options.outputPath);
        const auto format = chooseOutputFormat(options, outputFile);
        refuseDirectory(outputFile, "output");
        InputFile input(fileFromArgument(options.inputPath));
        Progress progress(Progress::wanted(options.quiet));
        // Work is measured in seconds: 441000 frames at 44100 Hz with a 2 s tail add 12.
        progress.addWork((double) input.getExpectedLength() / input.getSampleRate() + options.tailSeconds);
        renderFile(*processor, options, midi, input, outputFile, format, progress);
    }
    if (options.saveStatePath.isNotEmpty())
        writeState(statePath, *processor);
    if (options.editorPngPath.isNotEmpty())
        writeEditorSnapshot(pngPath, *processor, options.editorWidth);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Sets up JUCE's GUI and message system for the whole run, which the editor snapshot needs.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // No arguments prints usage to stderr and exits with 2, unlike --help (stdout, 0) and a
    // failure (1).
    if (args.isEmpty())
    {
        std::cerr << usageText();
        return 2;
    }

    auto& console = Console::get();
    // Starts before run so that decoder output during the run is filtered, and stops before
    // returning so that the rest is passed on.
    console.startFilteringLibraryOutput();
    // Stays 1 when run throws.
    int status = 1;
    try
    {
        status = run(args);
    }
    catch (const RenderError& error)
    {
        console.error(error.message);
    }
    catch (const std::exception& error)
    {
        console.error(error.what());
    }
    console.stopFilteringLibraryOutput();
    return status;
}
