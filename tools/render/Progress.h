#pragma once

// The progress line: percent, speed as a multiple of real time and time left, drawn on stderr
// a few times a second once a render has run for about a second. Only on a terminal.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace render
{

class Progress
{
public:
    /** Draws only when shown is true (stderr is a terminal and --quiet was not given). */
    explicit Progress(bool shown);
    /** Stops drawing and clears the line. */
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /** Adds seconds of audio to the whole job. */
    void addWork(double seconds);
    /** Seconds of audio rendered; any thread. */
    void advance(double seconds);

    /** stderr is a terminal and quiet is false. */
    static bool wanted(bool quiet);

private:
    void run();
    void draw(double elapsed);

    std::atomic<long long> totalMicroseconds { 0 }, doneMicroseconds { 0 };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

} // namespace render
