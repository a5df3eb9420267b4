// The command-line renderer as users run it, one process per measurement: a one-hour render
// through six effects (real-time factor, peak resident memory against a one-second render) and
// a batch of 16 files with one and two workers. Long: run it on its own, never from the tests.
//
//   build/bench/quorvane_render_bench [--benchmark_filter=OneHour]
//
// Inputs are generated once into $TMPDIR/quorvane-render-bench and reused.

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

constexpr int rate = 48000;

juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("quorvane-render-bench");
    folder.createDirectory();
    return folder;
}

/** A 16-bit stereo WAV of band-limited noise and tones, written once and reused. */
juce::File input(const juce::String& name, double seconds)
{
    const auto file = benchFolder().getChildFile(name);
    const auto frames = (sf_count_t) std::llround(seconds * rate);
    const auto expectedSize = 44 + frames * 4;
    if (file.getSize() == expectedSize)
        return file;

    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    auto* handle = sf_open(file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    juce::Random random(11);
    std::vector<short> block(2 * 4800);
    float low[2] {};
    for (sf_count_t done = 0; done < frames;)
    {
        const auto n = (int) std::min<sf_count_t>(4800, frames - done);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                low[c] += 0.05f * (random.nextFloat() * 2.0f - 1.0f - low[c]);
                const double t = (double) (done + i) / rate;
                const double v = 3.0 * low[c] + 0.2 * std::sin(juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * t);
                block[(size_t) (2 * i + c)] = (short) juce::jlimit(-32768.0, 32767.0, v * 32767.0);
            }
        sf_writef_short(handle, block.data(), n);
        done += n;
    }
    sf_close(handle);
    return file;
}

struct Run
{
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system: the measure that survives a busy machine
    double peakMegabytes = 0.0;
    int status = -1;
};

/** Runs the renderer and measures its wall time and peak resident memory. */
Run runRenderer(const juce::StringArray& args)
{
    std::vector<std::string> strings { QUORVANE_RENDER_PATH, "--quiet" };
    for (const auto& a : args)
        strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + 1e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run.peakMegabytes = (double) usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const juce::StringArray sixEffects { "--set", "fx_type_ctl_0=9",  "--set", "x_ctl_0=0.6",        "--set",
                                     "fx_type_ctl_1=2",           "--set", "x_ctl_1=0.5",        "--set",
                                     "fx_type_ctl_2=5",           "--set", "fx_type_ctl_3=19",   "--set",
                                     "fx_type_ctl_4=1",           "--set", "y_seq_active_4=1",   "--steps",
                                     "4:y=1,0,0.5,0.25",          "--set", "fx_type_ctl_5=15",   "--set",
                                     "x_ctl_5=0.5" };

/** One hour (and, for the memory baseline, one second) of 48 kHz stereo through six effects. */
void BM_RenderOneHour(benchmark::State& state)
{
    const auto hour = input("hour.wav", 3600.0);
    const auto second = input("second.wav", 1.0);
    const auto output = benchFolder().getChildFile("out.wav");
    for (auto _ : state)
    {
        auto args = sixEffects;
        args.addArray({ second.getFullPathName(), output.getFullPathName() });
        const auto empty = runRenderer(args);
        args = sixEffects;
        args.addArray({ hour.getFullPathName(), output.getFullPathName() });
        const auto full = runRenderer(args);
        if (empty.status != 0 || full.status != 0)
            state.SkipWithError("the renderer failed");
        state.SetIterationTime(full.seconds);
        state.counters["real_time_factor"] = 3600.0 / full.seconds;
        state.counters["cpu_s"] = full.cpuSeconds;
        state.counters["peak_MB_one_second"] = empty.peakMegabytes;
        state.counters["peak_MB_one_hour"] = full.peakMegabytes;
        state.counters["peak_MB_above_one_second"] = full.peakMegabytes - empty.peakMegabytes;
    }
    output.deleteFile();
}
BENCHMARK(BM_RenderOneHour)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

/** 16 files of 30 s each through the same six effects, with -j 1 and -j 2. */
void BM_Batch16(benchmark::State& state)
{
    juce::StringArray files;
    for (int k = 0; k < 16; ++k)
    {
        const auto name = "batch" + juce::String(k).paddedLeft('0', 2) + ".wav";
        files.add(input(name, 30.0).getFullPathName());
    }
    const auto outputs = benchFolder().getChildFile("batch-out");
    for (auto _ : state)
    {
        outputs.deleteRecursively();
        auto args = sixEffects;
        args.addArray({ "-j", juce::String(state.range(0)), "-o", outputs.getFullPathName() });
        args.addArray(files);
        const auto run = runRenderer(args);
        if (run.status != 0)
            state.SkipWithError("the renderer failed");
        state.SetIterationTime(run.seconds);
        state.counters["files_per_second"] = 16.0 / run.seconds;
        state.counters["real_time_factor"] = 16.0 * 30.0 / run.seconds;
        state.counters["cpu_s"] = run.cpuSeconds;
        state.counters["peak_MB"] = run.peakMegabytes;
    }
    outputs.deleteRecursively();
}
BENCHMARK(BM_Batch16)->ArgName("jobs")->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
