/*
 * Draws a progress line on a background thread. Callers add total work with addWork and finished
 * work with advance, both kept as atomic microsecond counts so render threads update them without
 * the lock. The thread wakes every 200 ms and draws once the start delay has passed. On
 * destruction it draws the final state, is joined, and the line is cleared.
 */
#include "Progress.h"

#include "Console.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace render
{

namespace
{

using Clock = std::chrono::steady_clock;

juce::String clockText(double seconds)
{
    // Seconds are rounded up: 3725.2 gives "1:02:06" and 75 gives "1:15".
    const auto s = (long long) std::ceil(juce::jmax(0.0, seconds));
    const auto two = [](long long v) { return juce::String(v).paddedLeft('0', 2); };
    return s >= 3600 ? juce::String(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60)
                     : juce::String(s / 60) + ":" + two(s % 60);
}

/** Seconds before the line appears. QUORVANE_PROGRESS_DELAY overrides it (the tests use 0). */
double startDelay()
{
    // Text that is not a number reads as 0, and negative values are raised to 0.
    if (const char* text = std::getenv("QUORVANE_PROGRESS_DELAY"))
        return juce::jmax(0.0, juce::String(text).getDoubleValue());
    return 1.0;
}

} // namespace

bool Progress::wanted(bool quiet)
{
    return ! quiet && Console::get().isTerminal();
}

Progress::Progress(bool shown)
{
    if (shown)
        thread = std::thread([this] { run(); });
}

Progress::~Progress()
{
    // Without a thread nothing was ever drawn, so there is no line to clear.
    if (! thread.joinable())
        return;
    {
        // stopping is set under the mutex so that the wait predicate in run cannot miss it.
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
    Console::get().clearStatus();
}

void Progress::addWork(double seconds)
{
    totalMicroseconds += std::llround(seconds * 1e6);
}

void Progress::advance(double seconds)
{
    doneMicroseconds += std::llround(seconds * 1e6);
}

void Progress::run()
{
    const auto start = Clock::now();
    const auto delay = startDelay();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // stopping is read before drawing, so the last pass draws the finished state and only then
        // returns.
        const bool finished = stopping;
        // The last drawing shows the finished state; the destructor then clears the line.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= delay)
            draw(elapsed);
        if (finished)
            return;
        wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping; });
    }
}

void Progress::draw(double elapsed)
{
    const double total = (double) totalMicroseconds.load() * 1e-6;
    const double done = (double) doneMicroseconds.load() * 1e-6;
    // Example: total 60 s, done 15 s and 5 s elapsed give 25%, 6 of 24 marks, "3.00x real time"
    // and (60 - 15) / 3 = 15 s, shown as "0:15 left".
    const double fraction = total > 0.0 ? juce::jlimit(0.0, 1.0, done / total) : 0.0;
    const double speed = elapsed > 0.0 ? done / elapsed : 0.0;

    constexpr int width = 24;
    const int filled = (int) (fraction * width);
    juce::String line = "[" + juce::String::repeatedString("#", filled) + juce::String::repeatedString(".", width - filled)
                        + "] " + juce::String((int) (fraction * 100.0)).paddedLeft(' ', 3) + "%";
    if (speed > 0.0)
        line << "  " << juce::String(speed, speed < 10.0 ? 2 : 1) << "x real time  "
             << clockText((total - done) / speed) << " left";
    Console::get().showStatus(line);
}

} // namespace render
