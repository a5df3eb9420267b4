#include "Console.h"

#include <cstdio>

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
    std::fputs((text + "\n").toRawUTF8(), stderr);
    std::fflush(stderr);
}

void Console::showStatus(const juce::String& status)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Carriage return, the line, erase to its end: the terminal keeps one line for it.
    std::fputs(("\r" + status + "\033[K").toRawUTF8(), stderr);
    std::fflush(stderr);
    statusShown = true;
}

void Console::clearStatus()
{
    const std::lock_guard<std::mutex> lock(mutex);
    eraseStatusLocked();
}

void Console::eraseStatusLocked()
{
    if (! statusShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    statusShown = false;
}

} // namespace render
