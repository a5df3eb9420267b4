#pragma once

// The renderer's command line: one table of options (Options.cpp), from which both the parser
// and the usage text are made. A new option is a field here, a row in that table and, if it
// changes the processor, a few lines in applyOptions (RenderJob.cpp).

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace render
{

struct StepsOption
{
    int block = 0;
    int axis = 0;
    std::vector<float> values;
};

enum class SampleFormat
{
    int16,
    int24,
    float32
};

struct Options
{
    bool help = false;
    bool listParams = false, listPresets = false;
    juce::String presetName; // --preset: a preset of the presets folder or of the factory bank
    juce::String statePath, saveStatePath, midiPath, midiMapPath;
    std::vector<std::pair<juce::String, juce::String>> sets;
    std::vector<StepsOption> steps;
    double bpm = 120.0;
    juce::int64 startSample = 0; // the play head's position at the input's first sample
    bool playHead = true;
    int blockSize = 512;
    double tailSeconds = 0.0;
    juce::String editorPngPath;
    int editorWidth = 980;

    // Files and formats
    juce::String inputPath, outputPath; // the single-file form
    juce::String outputDirectory;       // the batch form: -o DIR with inputPaths
    juce::StringArray inputPaths;
    int jobs = 0; // 0: one per core
    bool overwrite = false;
    juce::String format;                // "wav", "aiff", "flac"; empty: from the output's name
    std::optional<SampleFormat> bits;   // empty: the format's default
    bool quiet = false;

    bool isBatch() const { return outputDirectory.isNotEmpty(); }
};

/** Parses the arguments (without the program name); throws RenderError on a bad one. */
Options parseArguments(const juce::StringArray& args);

/** The usage text, made from the option table. */
juce::String usageText();

/** A finite number and nothing else (surrounding spaces allowed). */
bool parseNumber(const juce::String& text, double& value);

} // namespace render
