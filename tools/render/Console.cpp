/*
 * Serialises everything written to stderr. One mutex guards the output stream and the status-line
 * flag, so that error lines from worker threads and the progress line never interleave, and each
 * line first erases a status line that is on screen. While filtering is on, file descriptor 2
 * feeds a pipe that a drain thread reads; it drops mpg123's lines and passes the rest through
 * line() to a copy of the real stderr. Stopping restores descriptor 2, joins the drain thread and
 * writes to stderr directly again.
 */
#include "Console.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace render
{

void fail(const juce::String& message)
{
    throw RenderError { message };
}

Console& Console::get()
{
    static Console console;
    return console;
}

void Console::line(const juce::String& text)
{
    const std::lock_guard<std::mutex> lock(mutex);
    eraseStatusLocked();
    // Adds the newline and flushes at once, so each message appears whole.
    std::fputs((text + "\n").toRawUTF8(), out);
    std::fflush(out);
}

void Console::showStatus(const juce::String& status)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Carriage return, the line, erase to its end: the terminal keeps one line for it.
    std::fputs(("\r" + status + "\033[K").toRawUTF8(), out);
    std::fflush(out);
    statusShown = true;
}

void Console::clearStatus()
{
    const std::lock_guard<std::mutex> lock(mutex);
    eraseStatusLocked();
}

// The Locked suffix means the caller already holds the mutex.
void Console::eraseStatusLocked()
{
    if (! statusShown)
        return;
    std::fputs("\r\033[K", out);
    std::fflush(out);
    statusShown = false;
}

namespace
{

/** mpg123's messages: "Note: ...", "Warning: ...", "Error: ..." and "[src/libmpg123/...] ...". */
bool isDecoderChatter(const juce::String& line)
{
    return line.startsWith("Note: ") || line.startsWith("Warning: ") || line.startsWith("Error: ")
           || line.contains("libmpg123");
}

} // namespace

bool Console::isTerminal() const
{
    // While filtering, descriptor 2 is the pipe, so the saved descriptor is checked instead.
    return isatty(savedStderr >= 0 ? savedStderr : STDERR_FILENO) == 1;
}

void Console::startFilteringLibraryOutput()
{
    int fds[2];
    // Does nothing when filtering is already on or the pipe cannot be made; output then stays
    // unfiltered.
    if (savedStderr >= 0 || pipe(fds) != 0)
        return;
    savedStderr = dup(STDERR_FILENO);
    // fdopen takes a second duplicate, so closing out later leaves savedStderr to be closed on its
    // own.
    auto* saved = savedStderr >= 0 ? fdopen(dup(savedStderr), "w") : nullptr;
    if (saved == nullptr || dup2(fds[1], STDERR_FILENO) < 0)
    {
        // On any failure, everything opened so far is released and stderr is left as it was.
        if (saved != nullptr)
            std::fclose(saved);
        close(fds[0]);
        close(fds[1]);
        close(savedStderr);
        savedStderr = -1;
        return;
    }
    // After this, descriptor 2 is the pipe's only write end, which lets the reader see end of file
    // once it is restored.
    close(fds[1]);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        out = saved;
    }
    drain = std::thread([this, readEnd = fds[0]] {
        auto* in = fdopen(readEnd, "r");
        char* text = nullptr;
        size_t capacity = 0;
        // getline grows the buffer as needed; a last line without a newline is still delivered.
        while (getline(&text, &capacity, in) > 0)
        {
            const auto received = juce::String::fromUTF8(text).trimCharactersAtEnd("\r\n");
            if (! isDecoderChatter(received))
                line(received);
        }
        std::free(text);
        std::fclose(in);
    });
}

void Console::stopFilteringLibraryOutput()
{
    if (savedStderr < 0)
        return;
    // Pushes text still buffered in the stdio stream into the pipe, so it goes through the filter
    // too.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO); // closes the pipe's last writer: the drain ends
    close(savedStderr);
    savedStderr = -1;
    // Joined before out is closed, so the drain thread finishes forwarding into a stream that is
    // still open.
    drain.join();
    const std::lock_guard<std::mutex> lock(mutex);
    std::fclose(out);
    out = stderr;
}

} // namespace render
