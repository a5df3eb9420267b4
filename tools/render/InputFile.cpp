#include "InputFile.h"

#include "Console.h"

#include <sndfile.h>

#include <algorithm>
#include <optional>

namespace render
{

namespace
{

struct DataExtent
{
    juce::int64 declared = 0, available = 0;
};

/** The audio data a RIFF/RF64 (WAV) or AIFF header declares and what the file holds after the
    start of that data. libsndfile quietly reads as much as there is; this lets the renderer
    say that the file is cut short. Other formats, or a header it cannot follow: nothing. */
std::optional<DataExtent> findDataExtent(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return {};
    const auto fileSize = in.getTotalLength();

    char riff[4], form[4];
    if (in.read(riff, 4) != 4)
        return {};
    in.skipNextBytes(4); // the outer size: libsndfile already judged it
    if (in.read(form, 4) != 4)
        return {};
    const bool wave = (std::equal(riff, riff + 4, "RIFF") || std::equal(riff, riff + 4, "RF64"))
                      && std::equal(form, form + 4, "WAVE");
    const bool aiff = std::equal(riff, riff + 4, "FORM")
                      && (std::equal(form, form + 4, "AIFF") || std::equal(form, form + 4, "AIFC"));
    if (! wave && ! aiff)
        return {};

    juce::int64 ds64DataSize = -1;
    for (int chunk = 0; chunk < 1000 && in.getPosition() + 8 <= fileSize; ++chunk)
    {
        char id[4];
        in.read(id, 4);
        const auto size = (juce::int64) (juce::uint32) (wave ? in.readInt() : in.readIntBigEndian());
        const auto body = in.getPosition();
        if (wave && std::equal(id, id + 4, "ds64") && size >= 16)
        {
            in.readInt64(); // RIFF size
            ds64DataSize = in.readInt64();
        }
        const bool isData = wave ? std::equal(id, id + 4, "data") : std::equal(id, id + 4, "SSND");
        if (isData)
        {
            const auto declared = wave && size == 0xFFFFFFFF && ds64DataSize >= 0 ? ds64DataSize : size;
            return DataExtent { declared, fileSize - body };
        }
        if (! in.setPosition(body + size + (size & 1)))
            return {};
    }
    return {};
}

} // namespace

InputFile::InputFile(const juce::File& f) : file(f)
{
    if (! file.existsAsFile())
        fail("cannot read input " + file.getFullPathName());

    SF_INFO info {};
    handle = sf_open(file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        fail("input " + file.getFullPathName() + " is not a readable WAV, AIFF, FLAC, Ogg Vorbis or MP3 file");
    if (info.channels < 1 || info.samplerate <= 0)
    {
        sf_close(handle);
        handle = nullptr;
        fail("input " + file.getFullPathName() + " has no usable audio");
    }

    sampleRate = (double) info.samplerate;
    numChannels = info.channels;
    expectedLength = juce::jmax((juce::int64) 0, (juce::int64) info.frames);

    if (numChannels > 2)
        Console::get().warning("input " + file.getFullPathName() + " has " + juce::String(numChannels)
                               + " channels; rendering the first two");
    if (const auto extent = findDataExtent(file); extent && extent->declared > extent->available)
        Console::get().warning("input " + file.getFullPathName() + " is cut short: its header declares "
                               + juce::String(extent->declared) + " bytes of audio, the file holds "
                               + juce::String(juce::jmax((juce::int64) 0, extent->available))
                               + "; rendering what it holds");
}

InputFile::~InputFile()
{
    if (handle != nullptr)
        sf_close(handle);
}

int InputFile::read(float* left, float* right, int n)
{
    if (ended || n <= 0)
        return 0;
    interleaved.resize((size_t) n * (size_t) numChannels);

    // Decoders may return short counts before the end; ask until the block is full.
    int got = 0;
    while (got < n)
    {
        const auto r = sf_readf_float(handle, interleaved.data() + (size_t) got * (size_t) numChannels, n - got);
        if (r <= 0)
        {
            ended = true;
            break;
        }
        got += (int) r;
    }

    const int second = numChannels > 1 ? 1 : 0;
    for (int i = 0; i < got; ++i)
    {
        left[i] = interleaved[(size_t) i * (size_t) numChannels];
        right[i] = interleaved[(size_t) i * (size_t) numChannels + (size_t) second];
    }
    framesRead += got;

    // A file cut inside its header-declared length is reported above; a decoder that stops
    // early (a truncated FLAC, Ogg or MP3 stream) is noticed here.
    if (ended && framesRead < expectedLength)
        Console::get().warning("input " + file.getFullPathName() + " ended after " + juce::String(framesRead)
                               + " of its " + juce::String(expectedLength) + " frames");
    return got;
}

double InputFile::probeSeconds(const juce::File& file)
{
    SF_INFO info {};
    auto* h = sf_open(file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (h == nullptr)
        return 0.0;
    sf_close(h);
    return info.samplerate > 0 && info.frames > 0 ? (double) info.frames / info.samplerate : 0.0;
}

} // namespace render
