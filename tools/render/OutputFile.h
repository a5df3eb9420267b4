#pragma once

// The output side of a render: WAV, AIFF or FLAC written block by block through libsndfile into
// a hidden sibling of the target, renamed over the target only when everything was written.

#include "Options.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

struct sf_private_tag;

namespace render
{

struct OutputFormat
{
    enum Container
    {
        wav,
        aiff,
        flac
    };
    Container container = wav;
    SampleFormat bits = SampleFormat::float32;

    juce::String extension() const;
};

/** The format of an output: --format, else the target's extension (WAV for any other name),
    and --bits or the format's default. Fails on a combination the format cannot hold. */
OutputFormat chooseOutputFormat(const Options& options, const juce::File& target);

/** Fails with "<what> <path> is a directory" when target names one. */
void refuseDirectory(const juce::File& target, const juce::String& what);

/** Writes a file through a hidden sibling: write(temporary) must fill it and return true; then
    it replaces target in one rename. On any failure nothing is left behind and it fails with
    "cannot write <what> <path>". */
void writeViaTemporary(const juce::File& target, const juce::String& what,
                       const std::function<bool(const juce::File&)>& write);

class OutputFile
{
public:
    OutputFile(const juce::File& target, OutputFormat format, double sampleRate, juce::int64 expectedLength);
    /** Without commit(), deletes what was written. */
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const float* left, const float* right, int n);

    /** Finishes the file and puts it in place; warns if integer samples had to be clipped. */
    void commit();

private:
    [[noreturn]] void failWriting(const juce::String& reason = {});
    void abandon();
    template <typename Sample>
    void quantise(const float* left, const float* right, int n, float scale, bool dithered, Sample* out);

    juce::File target, temporary;
    OutputFormat format;
    sf_private_tag* handle = nullptr;
    std::atomic<char*>* partialSlot = nullptr; // for removal on a signal
    int bytesPerFrame = 8;
    juce::int64 bytesWritten = 0, clipped = 0;
    std::vector<float> floats;
    std::vector<short> shorts;
    std::vector<int> ints;
    juce::Random dither { 0x5eed };
};

} // namespace render
