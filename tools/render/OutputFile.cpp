/*
 * Picks an output container and sample format from the options and the target name. Audio is
 * written through libsndfile into a hidden ".name.partial" sibling, which is renamed over the
 * target only when everything was written. OutputFile opens the sibling in its constructor, takes
 * blocks in write and is finished by commit. The destructor or any failure deletes the sibling. A
 * process-wide table of partial paths, together with SIGINT, SIGTERM and SIGHUP handlers, removes
 * siblings still being written when such a signal arrives. writeViaTemporary gives other writers
 * the same sibling-then-rename sequence.
 */
#include "OutputFile.h"

#include "Console.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace render
{

namespace
{

// An AIFF file counts its bytes in 32 bits; leave room for the header chunks.
constexpr juce::int64 aiffDataLimit = 0xFFFFFFFFLL - 4096;

// The wav case breaks out to the final return, so WAV is also the name for any other value.
juce::String formatName(OutputFormat::Container container)
{
    switch (container)
    {
        case OutputFormat::aiff: return "AIFF";
        case OutputFormat::flac: return "FLAC";
        case OutputFormat::wav: break;
    }
    return "WAV";
}

} // namespace

juce::String OutputFormat::extension() const
{
    return formatName(container).toLowerCase();
}

// With no --format, "mix.AIF" gives AIFF with 32-bit float, "out.flac" gives FLAC with 24-bit, and
// "out.txt" or a name without an extension gives WAV with 32-bit float.
OutputFormat chooseOutputFormat(const Options& options, const juce::File& target)
{
    auto name = options.format;
    if (name.isEmpty())
    {
        const auto extension = target.getFileExtension().toLowerCase().trimCharactersAtStart(".");
        if (extension == "aif" || extension == "aiff" || extension == "aifc")
            name = "aiff";
        else if (extension == "flac")
            name = "flac";
        else if (extension == "mp3" || extension == "ogg" || extension == "oga" || extension == "opus")
            fail("cannot write " + extension.toUpperCase() + " (output " + target.getFullPathName()
                 + "); name a .wav, .aiff or .flac file");
        else
            name = "wav"; // as the renderer always wrote, whatever the name
    }

    OutputFormat format;
    format.container = name == "aiff" ? OutputFormat::aiff : name == "flac" ? OutputFormat::flac : OutputFormat::wav;
    format.bits = options.bits.value_or(format.container == OutputFormat::flac ? SampleFormat::int24
                                                                               : SampleFormat::float32);
    // FLAC's default is int24, so this fails only when --bits 32f was given explicitly.
    if (format.container == OutputFormat::flac && format.bits == SampleFormat::float32)
        fail("FLAC holds 16 or 24-bit samples, not 32-bit float (use --bits 16 or 24)");
    return format;
}

void refuseDirectory(const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        fail(what + " " + target.getFullPathName() + " is a directory");
}

namespace
{

// "song.wav" gives ".song.wav.partial" in the same directory, so the final rename stays within
// that directory.
juce::File temporarySibling(const juce::File& target)
{
    return target.getSiblingFile("." + target.getFileName() + ".partial");
}

// The partial files being written, so that an interrupted render (Ctrl-C, kill) removes them
// too. The signal handler may only unlink and re-raise; the paths are C strings it takes.
std::atomic<char*> partialFiles[256];

void removePartialFilesAndDie(int signal)
{
    // exchange clears each slot as it is read, so every path is unlinked at most once. Only unlink
    // and atomic operations run inside the handler.
    for (auto& slot : partialFiles)
        if (auto* path = slot.exchange(nullptr))
            unlink(path);
    // Restoring the default action and raising again ends the process with the status of the
    // original signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::atomic<char*>* rememberPartialFile(const juce::File& file)
{
    // A function-local static runs its initialiser once, even when several outputs are opened from
    // different threads.
    static const bool handlersInstalled = [] {
        for (const int s : { SIGINT, SIGTERM, SIGHUP })
            std::signal(s, removePartialFilesAndDie);
        return true;
    }();
    juce::ignoreUnused(handlersInstalled);
    // The slot owns a strdup'd C string until forgetPartialFile frees it, so the handler never
    // touches a juce::String.
    auto* path = strdup(file.getFullPathName().toRawUTF8());
    for (auto& slot : partialFiles)
    {
        char* empty = nullptr;
        // compare_exchange claims the first empty slot, and concurrent callers cannot claim the
        // same one.
        if (slot.compare_exchange_strong(empty, path))
            return &slot;
    }
    std::free(path); // more than 256 at once: that one is not removed on a signal
    return nullptr;
}

void forgetPartialFile(std::atomic<char*>* slot)
{
    // A null slot, as returned when the table is full, is ignored.
    if (slot != nullptr)
        std::free(slot->exchange(nullptr));
}

/** rename(2) replaces a file in one step and refuses to replace a directory. */
bool moveOver(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

} // namespace

void writeViaTemporary(const juce::File& target, const juce::String& what,
                       const std::function<bool(const juce::File&)>& write)
{
    refuseDirectory(target, what);
    const auto temporary = temporarySibling(target);
    temporary.deleteFile();
    // A stale sibling was deleted just above. Because of the ||, the rename is attempted only if
    // write returned true.
    if (! write(temporary) || ! moveOver(temporary, target))
    {
        temporary.deleteFile();
        fail("cannot write " + what + " " + target.getFullPathName());
    }
}

OutputFile::OutputFile(const juce::File& t, OutputFormat f, double sampleRate, juce::int64 expectedLength)
    : target(t), temporary(temporarySibling(t)), format(f)
{
    refuseDirectory(target, "output");

    // Example: 24-bit AIFF uses 3 bytes × 2 channels = 6 bytes per frame. The limit of 4294963199
    // bytes allows about 715.8 million frames, roughly 4.1 hours at 48 kHz.
    const int bytesPerSample = format.bits == SampleFormat::int16 ? 2 : format.bits == SampleFormat::int24 ? 3 : 4;
    bytesPerFrame = 2 * bytesPerSample;
    // Checked before anything is opened, so a render that cannot fit leaves no file behind.
    if (format.container == OutputFormat::aiff && expectedLength * bytesPerFrame > aiffDataLimit)
        fail("output " + target.getFullPathName() + " would exceed the 4 GB an AIFF file can hold; write .wav or .flac");

    SF_INFO info {};
    info.samplerate = (int) std::lround(sampleRate);
    info.channels = 2;
    // WAV is written as RF64, which libsndfile turns back into a plain RIFF header when the file
    // ends below 4 GB: long renders need no guess of their final size.
    const int major = format.container == OutputFormat::aiff ? SF_FORMAT_AIFF
                    : format.container == OutputFormat::flac ? SF_FORMAT_FLAC
                                                             : SF_FORMAT_RF64;
    const int subtype = format.bits == SampleFormat::int16   ? SF_FORMAT_PCM_16
                      : format.bits == SampleFormat::int24 ? SF_FORMAT_PCM_24
                                                           : SF_FORMAT_FLOAT;
    info.format = major | subtype;
    // sf_format_check rejects a combination of container, subtype and rate before anything is
    // created on disk.
    if (! sf_format_check(&info))
        fail("cannot write output " + target.getFullPathName() + ": " + formatName(format.container)
             + " does not take " + juce::String(info.samplerate) + " Hz audio in this sample format");

    temporary.deleteFile();
    // The path is registered before sf_open, so a signal arriving while the file is being created
    // still removes it.
    partialSlot = rememberPartialFile(temporary);
    handle = sf_open(temporary.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
    {
        forgetPartialFile(partialSlot);
        fail("cannot write output " + target.getFullPathName());
    }
    // Only for WAV, since RF64 is the major format chosen only in that case.
    if (format.container == OutputFormat::wav)
        sf_command(handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

OutputFile::~OutputFile()
{
    // After commit the handle is null, so abandon deletes nothing. The slot is cleared and freed
    // in either case.
    abandon();
    forgetPartialFile(partialSlot);
}

void OutputFile::abandon()
{
    // The file is closed before it is deleted, and the handle is nulled so that later calls do
    // nothing.
    if (handle != nullptr)
    {
        sf_close(handle);
        handle = nullptr;
        temporary.deleteFile();
    }
}

void OutputFile::failWriting(const juce::String& reason)
{
    abandon();
    // This second delete covers commit's case, where the handle was already closed but the rename
    // failed.
    temporary.deleteFile();
    fail("cannot write output " + target.getFullPathName() + (reason.isEmpty() ? juce::String() : ": " + reason));
}

// With scale 32768 (16-bit), samples are clamped to -32768..32767. An input of 1.0 becomes 32768,
// which is above 32767.5, so it is counted as clipped and stored as 32767, while -1.0 gives
// exactly -32768. The dither field is seeded, so the same input gives the same output.
template <typename Sample>
void OutputFile::quantise(const float* left, const float* right, int n, float scale, bool dithered, Sample* out)
{
    // Full scale is +-scale steps, as readers divide by it; the positive side ends one step short.
    const float low = -scale, high = scale - 1.0f;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            float v = (c == 0 ? left[i] : right[i]) * scale;
            if (dithered) // TPDF: the sum of two uniform steps, +-1 step, mean 0
                v += dither.nextFloat() - dither.nextFloat();
            if (std::isnan(v))
                v = 0.0f;
            // Only values more than half a step outside the range are counted, since anything
            // closer rounds to the edge anyway.
            if (v < low - 0.5f || v > high + 0.5f)
                ++clipped;
            const auto q = (int) std::lrint(juce::jlimit(low, high, v));
            // 24-bit values are shifted left by 8 bits so they fill the int's full range, which is
            // the scale sf_writef_int expects.
            out[2 * i + c] = (Sample) (sizeof(Sample) == 2 ? q : q * 256); // 24 bits in the top of an int
        }
    }
}

void OutputFile::write(const float* left, const float* right, int n)
{
    if (n <= 0)
        return;
    // Frames are interleaved left, right. The scratch vectors keep their size between calls, so
    // same-sized blocks reuse them.
    const auto count = (size_t) n * 2;
    sf_count_t written = 0;
    switch (format.bits)
    {
        case SampleFormat::int16:
            shorts.resize(count);
            quantise(left, right, n, 32768.0f, true, shorts.data());
            written = sf_writef_short(handle, shorts.data(), n);
            break;
        case SampleFormat::int24:
            ints.resize(count);
            quantise(left, right, n, 8388608.0f, false, ints.data());
            written = sf_writef_int(handle, ints.data(), n);
            break;
        case SampleFormat::float32:
            floats.resize(count);
            for (int i = 0; i < n; ++i)
            {
                floats[2 * (size_t) i] = left[i];
                floats[2 * (size_t) i + 1] = right[i];
            }
            written = sf_writef_float(handle, floats.data(), n);
            break;
    }
    // A short write fails with libsndfile's own error text for this handle.
    if (written != n)
        failWriting(sf_strerror(handle));

    bytesWritten += (juce::int64) n * bytesPerFrame;
    // A running check that catches an AIFF that grows past the limit, even when more frames arrive
    // than the constructor's expected length.
    if (format.container == OutputFormat::aiff && bytesWritten > aiffDataLimit)
        failWriting("more than the 4 GB an AIFF file can hold; write .wav or .flac");
}

void OutputFile::commit()
{
    // sf_close writes the final header. The handle is nulled before any failure, so abandon and
    // the destructor will not close it again.
    const int closed = sf_close(handle);
    handle = nullptr;
    if (closed != 0 || ! moveOver(temporary, target))
        failWriting();

    if (clipped > 0)
        Console::get().warning("output " + target.getFullPathName() + ": " + juce::String(clipped)
                               + " samples clipped at full scale (--bits 32f keeps them)");
}

} // namespace render
