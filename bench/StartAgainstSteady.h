#pragma once

// The start-up of a plug-in against its steady state in one run, for the benchmarks of the
// processor in this process and of the built plug-in in a host. Needs nothing of the plug-in.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace start_against_steady
{

inline long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** CPU time of this thread: a shared machine's other load does not count. */
inline double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

inline double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** A host's audio thread lives long: its stack is resident before it calls the plug-in, so
    first touches of this thread's stack are not the plug-in's page faults. */
[[gnu::noinline]] inline void touchStack()
{
    volatile char stack[256 * 1024];
    for (size_t i = 0; i < sizeof(stack); i += 1024)
        stack[i] = 0;
}

/** Each iteration calls prepare() (untimed; false ends the benchmark), times render(blocks) for
    the first 4 s (blocks of blockSize samples) and counts the page faults there, renders 36 s
    untimed and times 4 s more. Timing both in this thread's CPU time within one iteration keeps
    their ratio steady on a shared machine, where two separate runs drift apart. Reports the
    cold ns per stereo sample (also as the manual time), steady_ns and cold_over_steady (medians
    over iterations) and faults_per_4s. */
template <class Prepare, class Render>
void run(benchmark::State& state, int blocks, int blockSize, Prepare&& prepare, Render&& render)
{
    touchStack();
    std::vector<double> cold, steady, ratio;
    long faults = 0;
    for (auto _ : state)
    {
        if (! prepare())
            return;

        const long faultsBefore = minorFaultsOfThisThread();
        const double start = threadSeconds();
        render(blocks);
        const double coldSeconds = threadSeconds() - start;
        faults += minorFaultsOfThisThread() - faultsBefore;

        render(9 * blocks);
        const double steadyStart = threadSeconds();
        render(blocks);
        const double steadySeconds = threadSeconds() - steadyStart;

        state.SetIterationTime(coldSeconds);
        cold.push_back(coldSeconds);
        steady.push_back(steadySeconds);
        ratio.push_back(coldSeconds / steadySeconds);
    }
    const double nsPerSample = 1.0e9 / ((double) blocks * blockSize);
    state.counters["ns_per_stereo_sample"] = median(cold) * nsPerSample;
    state.counters["steady_ns"] = median(steady) * nsPerSample;
    state.counters["cold_over_steady"] = median(ratio);
    state.counters["faults_per_4s"] = (double) faults / (double) state.iterations();
}

} // namespace start_against_steady
