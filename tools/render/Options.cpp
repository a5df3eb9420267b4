/*
 * Turns the command-line arguments into an Options value and builds the usage text, both from one
 * table whose rows give an option's name, optional alias, value placeholder, help lines and apply
 * function. parseArguments walks the arguments and looks each option up in that table. It takes
 * the following argument as the value when the row names one and passes it to the row's apply,
 * which checks and stores it. It then checks the combination of options and the positional file
 * names. Numeric options go through parseNumber and parseWholeNumber, so they all reject stray
 * text and non-finite values in the same way.
 */
#include "Options.h"

#include "Console.h"

#include "editor/MainComponent.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace render
{

// strtod must consume the whole trimmed text: "1.5" and " 1.5 " pass, "1.5x" stops at 'x' and
// fails, "1e3" passes as 1000, and "inf" or "nan" parse but are rejected as not finite.
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    // Without this test, strtod on an empty string would consume nothing, leave end on the
    // terminating '\0' and give 0, which the check below would accept.
    if (trimmed.isEmpty())
        return false;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    value = std::strtod(start, &end);
    // A null end is tested too, although strtod sets it on every call.
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

namespace
{

// The limits of the options, from what the processor and the editor hold.
constexpr int lastBlock = Quorvane::PluginProcessor::numBlocks - 1;
constexpr int maxStepValues = Quorvane::PluginProcessor::numSteps;
constexpr int minEditorWidth = Quorvane::MainComponent::designWidth / 4; // the window's own minimum
constexpr int maxEditorWidth = Quorvane::MainComponent::designWidth * 8;
// If a processor or editor constant changes, the build stops here until the texts that name 0..5,
// 16 and 245..7840 are brought in line.
static_assert(lastBlock == 5 && maxStepValues == 16 && minEditorWidth == 245 && maxEditorWidth == 7840,
              "the usage text and the README give these numbers");

/** A whole number in [low, high], or the error message. */
int parseWholeNumber(const juce::String& text, int low, int high, const juce::String& message)
{
    double value = 0.0;
    // Bounds are inclusive, and whole means equal to its floor: "3", "3.0" and "3e0" give 3, while
    // "2.5" fails. The value already lies in [low, high], so the int cast below cannot overflow.
    if (! parseNumber(text, value) || value != std::floor(value) || value < low || value > high)
        fail(message);
    return (int) value;
}

// Parses one --steps value. For example, "2:x=0.5,1" gives block 2, axis 0 (x) and values {0.5,
// 1}.
StepsOption parseSteps(const juce::String& text)
{
    // N:AXIS=v0,v1,...
    const auto colon = text.indexOfChar(':');
    const auto equals = text.indexOfChar('=');
    // colon <= 0 catches a missing colon (-1) or an empty block part. equals <= colon + 1 catches
    // a missing '=', an '=' that comes before the colon, and an empty axis as in "2:=0.5".
    if (colon <= 0 || equals <= colon + 1)
        fail("bad step syntax '" + text + "' (expected N:AXIS=v0,v1,...)");

    StepsOption steps;
    steps.block = parseWholeNumber(text.substring(0, colon), 0, lastBlock,
                                   "bad step syntax '" + text + "': block must be 0.." + juce::String(lastBlock));

    // The axis is trimmed and lowercased, so " X " counts as x.
    const auto axis = text.substring(colon + 1, equals).trim().toLowerCase();
    if (axis != "x" && axis != "y")
        fail("bad step syntax '" + text + "': axis must be x or y");
    steps.axis = axis == "x" ? 0 : 1;

    // The values are split on commas only. parseNumber trims each one, and the count is capped at
    // the processor's number of steps.
    const auto values = juce::StringArray::fromTokens(text.substring(equals + 1), ",", "");
    if (values.isEmpty() || values.size() > maxStepValues)
        fail("bad step syntax '" + text + "': give 1 to " + juce::String(maxStepValues) + " values");
    for (const auto& v : values)
    {
        double value = 0.0;
        if (! parseNumber(v, value))
            fail("bad step syntax '" + text + "': '" + v.trim() + "' is not a number");
        // Both ends are allowed, so 0 and 1 are valid step values.
        if (value < 0.0 || value > 1.0)
            fail("step value " + v.trim() + " out of range 0..1");
        steps.values.push_back((float) value);
    }
    return steps;
}

// One row per option, used both by findOption for parsing and by usageText for the help.
struct OptionRow
{
    const char* name;
    const char* alias; // a short form, or nullptr
    const char* value; // what follows the option, or nullptr for a switch
    const char* help;  // lines of the usage text, '\n' between them
    // A plain function pointer, which the captureless lambdas in the table convert to. It receives
    // an empty string for a switch.
    void (*apply)(Options&, const juce::String& value);
};

// Row order is the order of the usage text. findOption returns the first match, so names and
// aliases must be unique. A repeated option overwrites its field, except --set and --steps, which
// append.
const OptionRow optionTable[] = {
    { "--list-params", nullptr, nullptr,
      "print one line per parameter, tab-separated: index, id, name,\n"
      "min, max, default, text of the default; exit (no files needed)",
      [](Options& o, const juce::String&) { o.listParams = true; } },
    { "--state", nullptr, "FILE",
      "restore a state document (a preset file or any XML state document)\n"
      "before rendering (MIDI map and view modes included)",
      [](Options& o, const juce::String& v) { o.statePath = v; } },
    { "--preset", nullptr, "NAME",
      "load a preset by name before rendering: the user's presets first,\n"
      "then the factory bank; Category/Name picks one category's",
      [](Options& o, const juce::String& v) { o.presetName = v; } },
    { "--list-presets", nullptr, nullptr,
      "print one line per preset, tab-separated: category, name, path\n"
      "(factory presets without a file: \"built-in\"); exit",
      [](Options& o, const juce::String&) { o.listPresets = true; } },
    { "--set", nullptr, "ID=VALUE",
      "set parameter ID to VALUE in its own units (e.g. fx_type_ctl_0=15,\n"
      "Dry_Wet=50, x_seq_active_2=1); repeatable; applied after --state",
      [](Options& o, const juce::String& v) {
          // equals <= 0 rejects a missing '=' and an empty ID. Only the first '=' splits, so the
          // value keeps any later one.
          const auto equals = v.indexOfChar('=');
          if (equals <= 0)
              fail("bad --set '" + v + "' (expected ID=VALUE)");
          // The ID is trimmed, but the value is stored raw. It is parsed and range-checked later
          // against the parameter it names.
          o.sets.emplace_back(v.substring(0, equals).trim(), v.substring(equals + 1));
      } },
    { "--steps", nullptr, "N:AXIS=v0,...",
      "set the 16 step values of block N (0..5), AXIS x or y; fewer than\n"
      "16 values leave the rest at 0; values 0..1",
      [](Options& o, const juce::String& v) { o.steps.push_back(parseSteps(v)); } },
    { "--bpm", nullptr, "BPM", "tempo the play head reports (default 120)",
      [](Options& o, const juce::String& v) {
          // parseNumber writes straight into o.bpm, and zero or negative tempos are refused.
          if (! parseNumber(v, o.bpm) || o.bpm <= 0.0)
              fail("bad --bpm value (expected a positive number)");
      } },
    { "--start", nullptr, "SAMPLES",
      "the play head's position at the input's first sample, in samples\n"
      "(default 0), as when a host plays from there",
      [](Options& o, const juce::String& v) {
          // parseWholeNumber returns an int, so the start is limited to the largest int even
          // though startSample is 64-bit.
          o.startSample = parseWholeNumber(v, 0, std::numeric_limits<int>::max(),
                                           "bad --start value (expected a whole number of samples from 0)");
      } },
    { "--no-playhead", nullptr, nullptr, "render without a play head",
      [](Options& o, const juce::String&) { o.playHead = false; } },
    { "--block", nullptr, "N", "block size (default 512); the last block may be shorter",
      [](Options& o, const juce::String& v) {
          // 1 << 20 is 1048576, the upper bound that the message names.
          o.blockSize = parseWholeNumber(v, 1, 1 << 20, "bad --block value (expected a whole number from 1 to 1048576)");
      } },
    { "--tail", nullptr, "SECONDS", "append this much silence to the input (default 0)",
      [](Options& o, const juce::String& v) {
          if (! parseNumber(v, o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > 3600.0)
              fail("bad --tail value (expected seconds from 0 to 3600)");
      } },
    { "--save-state", nullptr, "FILE",
      "after rendering, write the state document (with MIDI map and\n"
      "view modes) as XML",
      [](Options& o, const juce::String& v) { o.saveStatePath = v; } },
    { "--midi", nullptr, "FILE.mid",
      "feed the events of a standard MIDI file (format 0 or 1, with its\n"
      "tempo map) into the blocks at their times: mapped controllers,\n"
      "controller 85 and program changes act as they would in a host",
      [](Options& o, const juce::String& v) { o.midiPath = v; } },
    { "--midi-map", nullptr, "FILE.mpcc", "load a MIDI map file before rendering (after --state)",
      [](Options& o, const juce::String& v) { o.midiMapPath = v; } },
    { "--editor-png", nullptr, "FILE",
      "write a PNG snapshot of the editor window; INPUT and OUTPUT may then\n"
      "be left out (with them, the snapshot is taken after rendering)",
      [](Options& o, const juce::String& v) { o.editorPngPath = v; } },
    { "--editor-width", nullptr, "W",
      "width of that window, 245..7840 pixels (default 980; the height\n"
      "follows the 980 x 600 design ratio)",
      [](Options& o, const juce::String& v) {
          o.editorWidth = parseWholeNumber(v, minEditorWidth, maxEditorWidth,
                                           "bad --editor-width value (expected a whole number from "
                                               + juce::String(minEditorWidth) + " to " + juce::String(maxEditorWidth) + ")");
      } },
    { "--output-dir", "-o", "DIR",
      "render each INPUT (a directory: each audio file in it) to\n"
      "DIR/<name>.<format>, every one from the same fresh state; DIR is\n"
      "created if missing",
      [](Options& o, const juce::String& v) { o.outputDirectory = v; } },
    { "--jobs", "-j", "N", "render N files of a batch at once (default: one per core)",
      [](Options& o, const juce::String& v) {
          o.jobs = parseWholeNumber(v, 1, 256, "bad --jobs value (expected a whole number from 1 to 256)");
      } },
    { "--overwrite", nullptr, nullptr, "let a batch replace existing output files",
      [](Options& o, const juce::String&) { o.overwrite = true; } },
    { "--format", nullptr, "wav|aiff|flac",
      "output format (default: from OUTPUT's extension, WAV when it names\n"
      "none of these; WAV in a batch)",
      [](Options& o, const juce::String& v) {
          o.format = v.trim().toLowerCase();
          // The text is lowercased first, so "AIF" and "aif" both become "aiff", and later code
          // sees only three names.
          if (o.format == "aif")
              o.format = "aiff";
          if (o.format != "wav" && o.format != "aiff" && o.format != "flac")
              fail("bad --format value (expected wav, aiff or flac)");
      } },
    { "--bits", nullptr, "16|24|32f",
      "output sample format: 16 (with TPDF dither) or 24-bit integer, or\n"
      "32-bit float (default 32f for WAV and AIFF, 24 for FLAC)",
      [](Options& o, const juce::String& v) {
          // The result goes into an optional, so leaving --bits out keeps it empty and
          // chooseOutputFormat picks the format's default.
          const auto text = v.trim().toLowerCase();
          if (text == "16")
              o.bits = SampleFormat::int16;
          else if (text == "24")
              o.bits = SampleFormat::int24;
          else if (text == "32f")
              o.bits = SampleFormat::float32;
          else
              fail("bad --bits value (expected 16, 24 or 32f)");
      } },
    { "--quiet", "-q", nullptr, "no progress line (there is one only on a terminal, for renders\n"
      "that last over a second)",
      [](Options& o, const juce::String&) { o.quiet = true; } },
    { "--help", "-h", nullptr, "print this text and exit",
      [](Options& o, const juce::String&) { o.help = true; } },
};

// Names are compared exactly, so a joined form such as "--bpm=120" is not found and is reported as
// an unknown option.
const OptionRow* findOption(const juce::String& arg)
{
    for (const auto& option : optionTable)
        if (arg == option.name || (option.alias != nullptr && arg == option.alias))
            return &option;
    return nullptr;
}

} // namespace

// Single pass over the arguments, then checks that depend on all of them together. The order of
// options on the command line therefore does not matter, except between repeats of the same
// option.
Options parseArguments(const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An argument is positional when it comes after "--", does not start with '-', or is
        // exactly "-".
        if (optionsEnded || ! arg.startsWith("-") || arg == "-")
        {
            positional.add(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        const auto* option = findOption(arg);
        if (option == nullptr)
            fail("unknown option " + arg);
        juce::String value;
        if (option->value != nullptr)
        {
            // The next argument is taken as the value whatever it looks like. For example, "--bpm
            // -h" gives "-h" as the tempo, which then fails as not a number.
            if (i + 1 >= args.size())
                fail("option " + arg + " needs a value");
            value = args[++i];
        }
        option->apply(options, value);
    }

    // These modes only print and exit, so they return before any file checks and need no INPUT or
    // OUTPUT.
    if (options.help || options.listParams || options.listPresets)
        return options;
    // Tested after the loop, so the pair is refused in either order.
    if (options.presetName.isNotEmpty() && options.statePath.isNotEmpty())
        fail("give either --state or --preset");

    // Batch mode is chosen by -o alone. Every positional argument becomes an input, and there is
    // no OUTPUT.
    if (options.isBatch())
    {
        if (options.saveStatePath.isNotEmpty() || options.editorPngPath.isNotEmpty())
            fail("--save-state and --editor-png need the single-file form (INPUT OUTPUT), not -o");
        if (positional.isEmpty())
            fail("expected one or more INPUT files after -o DIR");
        options.inputPaths = positional;
        return options;
    }
    // --editor-png may stand without files. With exactly one positional argument it falls through
    // to the count check below and fails.
    if (options.editorPngPath.isNotEmpty() && positional.isEmpty())
        return options;
    if (positional.size() != 2)
        fail("expected INPUT.wav and OUTPUT.wav (or -o OUTDIR INPUT...)");
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}

juce::String usageText()
{
    // Help text starts in column 25. A head shorter than 24 characters is padded to it. A longer
    // one, such as "  --format wav|aiff|flac" (24 characters), puts its help on the next line,
    // indented 25 spaces, so a space always separates the two.
    constexpr int helpColumn = 25;
    juce::String text = "usage: quorvane-render [options] INPUT OUTPUT\n"
                        "       quorvane-render [options] -o OUTDIR INPUT...\n"
                        "       quorvane-render [options] --editor-png FILE [INPUT OUTPUT]\n"
                        "INPUT: WAV, AIFF, FLAC, Ogg Vorbis or MP3; OUTPUT: .wav, .aif/.aiff or .flac\n";
    for (const auto& option : optionTable)
    {
        juce::String head = "  ";
        if (option.alias != nullptr)
            head << option.alias << ", ";
        head << option.name;
        if (option.value != nullptr)
            head << " " << option.value;
        const auto lines = juce::StringArray::fromLines(option.help);
        // lines[0] is used even for a one-line help, because fromLines gives at least one element
        // for the non-empty help strings in the table.
        if (head.length() >= helpColumn - 1)
            text << head << "\n" << juce::String::repeatedString(" ", helpColumn) << lines[0] << "\n";
        else
            text << head.paddedRight(' ', helpColumn) << lines[0] << "\n";
        for (int k = 1; k < lines.size(); ++k)
            text << juce::String::repeatedString(" ", helpColumn) << lines[k] << "\n";
    }
    return text;
}

} // namespace render
