#pragma once

// What the renderer says on stderr: one-line errors and warnings, and the progress line they
// must not tear. Every error of the tool is a RenderError carrying its one line.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace render
{

struct RenderError
{
    juce::String message;
};

[[noreturn]] void fail(const juce::String& message);

/** stderr shared by the workers and the progress line. */
class Console
{
public:
    static Console& get();

    void error(const juce::String& message) { line("quorvane-render: " + message); }
    void warning(const juce::String& message) { line("quorvane-render: warning: " + message); }

    /** Replaces the status line (no newline); the next message or clearStatus() removes it. */
    void showStatus(const juce::String& status);
    void clearStatus();

    /** Whether stderr (the real one, while filtering) is a terminal. */
    bool isTerminal() const;

    /** Keeps the decoders' own chatter (mpg123 prints notes about damaged MP3 frames) off
        stderr, so that an error stays one line; anything else written there still passes. */
    void startFilteringLibraryOutput();
    /** Passes on what is left and gives stderr back; before exit. */
    void stopFilteringLibraryOutput();

private:
    void line(const juce::String& text);
    void eraseStatusLocked();

    std::mutex mutex;
    bool statusShown = false;
    std::FILE* out = stderr;
    int savedStderr = -1;
    std::thread drain;
};

} // namespace render
