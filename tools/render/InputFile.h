#pragma once

// The input side of a render: an audio file read block by block through libsndfile (WAV, RF64,
// W64, AIFF, FLAC, Ogg Vorbis, MP3 and the rest it knows), delivered as two channels.

#include <juce_core/juce_core.h>

#include <vector>

struct sf_private_tag;

namespace render
{

class InputFile
{
public:
    /** Opens the file or fails with one line. Warns (once) when the file has more than two
        channels or its header declares more audio than the file holds. */
    explicit InputFile(const juce::File& file);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return numChannels; }
    /** Frames the decoder expects to deliver; the file may end sooner. */
    juce::int64 getExpectedLength() const { return expectedLength; }

    /** Reads up to n frames: channel 0 to left and channel 1 (a mono file: channel 0 again) to
        right. Returns the frames read, fewer than n only at the end of the audio. After the
        end, warns once if the decoder delivered fewer frames than it expected. */
    int read(float* left, float* right, int n);

    /** Seconds of audio a file holds by its header (0 if it cannot be opened); says nothing. */
    static double probeSeconds(const juce::File& file);

private:
    juce::File file;
    sf_private_tag* handle = nullptr;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 expectedLength = 0, framesRead = 0;
    bool ended = false;
    std::vector<float> interleaved;
};

} // namespace render
