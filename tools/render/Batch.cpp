/*
 * Renders a batch: planJobs turns each input argument, or each audio file in a directory argument,
 * into an input and output pair in the output directory, and refuses and counts inputs that are
 * missing, that collide on an output name or whose output already exists. runBatch then gives the
 * jobs to a fixed pool of worker threads through slots, one per worker, guarded by one mutex and
 * one condition variable. The main thread builds a fresh processor for each job and destroys the
 * ones the workers hand back, so workers only render. Failures from planning, from building a
 * processor and from rendering all add to one count, which decides the exit status.
 */
#include "Batch.h"

#include "Console.h"
#include "InputFile.h"
#include "Progress.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace render
{

// Searches only the directory itself, not subdirectories, and matches extensions without regard to
// case. The natural comparison puts "take2" before "take10".
juce::Array<juce::File> audioFilesIn(const juce::File& directory)
{
    static const juce::StringArray extensions { ".wav", ".wave", ".bwf", ".rf64", ".w64", ".aif", ".aiff",
                                                ".aifc", ".flac", ".ogg", ".oga", ".mp3" };
    juce::Array<juce::File> files;
    for (const auto& file : directory.findChildFiles(juce::File::findFiles, false, "*"))
        if (! file.getFileName().startsWithChar('.') && extensions.contains(file.getFileExtension(), true))
            files.add(file);
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural(b.getFileName()) < 0; });
    return files;
}

namespace
{

struct Job
{
    juce::File input, output;
};

/** The inputs with their outputs; reports the ones that cannot be rendered and counts them. */
std::vector<Job> planJobs(const Options& options, const juce::File& directory, const OutputFormat& format, int& failures)
{
    std::vector<Job> jobs;
    // Keyed by full output path, so "a.wav" and "a.flac" both map to "a.wav" in the output
    // directory for a wav batch; the first input keeps it and the second is refused.
    std::map<juce::String, juce::File> taken; // output path -> the input that writes it
    const auto refuse = [&failures](const juce::String& message) {
        Console::get().error(message);
        ++failures;
    };

    for (const auto& path : options.inputPaths)
    {
        const auto given = fileFromArgument(path);
        juce::Array<juce::File> inputs;
        if (given.isDirectory())
        {
            // A directory with no audio files counts as one failure, not zero.
            inputs = audioFilesIn(given);
            if (inputs.isEmpty())
                refuse("directory " + given.getFullPathName() + " holds no audio files");
        }
        else
            inputs.add(given);

        for (const auto& input : inputs)
        {
            if (! input.existsAsFile())
            {
                refuse("cannot read input " + input.getFullPathName());
                continue;
            }
            const auto output = directory.getChildFile(input.getFileNameWithoutExtension() + "." + format.extension());
            if (const auto other = taken.find(output.getFullPathName()); other != taken.end())
            {
                refuse("input " + input.getFullPathName() + " would write " + output.getFullPathName() + " as "
                       + other->second.getFullPathName() + " does; skipped");
                continue;
            }
            // Existing outputs are checked while planning, so a refused input never reaches a
            // worker.
            if (output.exists() && ! options.overwrite)
            {
                refuse("output " + output.getFullPathName() + " exists (--overwrite replaces it)");
                continue;
            }
            taken.emplace(output.getFullPathName(), input);
            jobs.push_back({ input, output });
        }
    }
    return jobs;
}

} // namespace

int runBatch(const Options& options, const std::vector<MidiEvent>& midi)
{
    // A bad option fails the whole command before anything is rendered; this processor then
    // renders the first input.
    auto firstProcessor = makeProcessor(options);

    const auto directory = fileFromArgument(options.outputDirectory);
    // fail throws, so a file in the way ends the batch before any job is planned.
    if (directory.existsAsFile())
        fail("output directory " + directory.getFullPathName() + " is a file");
    if (! directory.isDirectory() && ! directory.createDirectory())
        fail("cannot create output directory " + directory.getFullPathName());

    // Copied so that the wav default applies here without changing the caller's options. The empty
    // file passed below leaves the format to the option alone.
    auto outputOptions = options;
    if (outputOptions.format.isEmpty())
        outputOptions.format = "wav";
    const auto format = chooseOutputFormat(outputOptions, {});

    int failures = 0;
    const auto jobs = planJobs(options, directory, format, failures);
    // Counts planned jobs plus planning refusals: for example, 5 jobs and 2 refused inputs give 7.
    const int attempted = (int) jobs.size() + failures;

    auto progress = std::make_unique<Progress>(Progress::wanted(options.quiet));
    for (const auto& job : jobs)
        progress->addWork(InputFile::probeSeconds(job.input) + options.tailSeconds);

    // Processors are made and destroyed here, on the message thread; each worker renders with
    // the one it is handed, a fresh one for every input.
    struct Slot
    {
        const Job* job = nullptr;
        std::unique_ptr<Quorvane::PluginProcessor> processor;
    };
    // hardware_concurrency may report 0, so at least one core is assumed.
    const auto cores = (int) juce::jmax(1u, std::thread::hardware_concurrency());
    // Uses the --jobs value or the core count, capped by the number of jobs and never below 1. For
    // example, 8 cores and 3 jobs give 3 workers, and no jobs still gives 1 idle worker.
    const int workerCount = juce::jmin(options.jobs > 0 ? options.jobs : cores, juce::jmax(1, (int) jobs.size()));
    std::vector<Slot> slots((size_t) workerCount);
    std::vector<std::unique_ptr<Quorvane::PluginProcessor>> finished;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable changed;

    // Errors are caught here so that one bad input leaves its worker running. A RenderError
    // already carries its own line; other exceptions get the input path in front.
    const auto renderOne = [&](Quorvane::PluginProcessor& processor, const Job& job) {
        try
        {
            InputFile input(job.input);
            renderFile(processor, options, midi, input, job.output, format, *progress);
            return true;
        }
        catch (const RenderError& error)
        {
            Console::get().error(error.message);
        }
        catch (const std::exception& error)
        {
            Console::get().error(job.input.getFullPathName() + ": " + error.what());
        }
        return false;
    };

    std::vector<std::thread> workers;
    for (size_t w = 0; w < slots.size(); ++w)
        workers.emplace_back([&, w] {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;)
            {
                // Waits for a job in its own slot or for shutdown. It exits only when its slot is
                // empty, so a job already assigned is still rendered.
                changed.wait(lock, [&] { return stopping || slots[w].job != nullptr; });
                if (slots[w].job == nullptr)
                    return;
                // The main thread writes only to slots whose job is null, so this slot's job stays
                // fixed while the lock is released during rendering.
                auto processor = std::move(slots[w].processor);
                lock.unlock();
                const bool rendered = renderOne(*processor, *slots[w].job);
                lock.lock();
                // failures is shared with the main thread, so it changes only under the lock.
                failures += rendered ? 0 : 1;
                // The processor is handed back rather than destroyed here, so that it is destroyed
                // on the main thread.
                finished.push_back(std::move(processor));
                slots[w].job = nullptr; // idle again
                changed.notify_all();
            }
        });

    const auto idleSlot = [&] {
        return std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return s.job == nullptr; });
    };
    for (const auto& job : jobs)
    {
        std::vector<std::unique_ptr<Quorvane::PluginProcessor>> done;
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return idleSlot() != slots.end(); });
        const auto slot = idleSlot();
        // The finished processors are taken out under the lock and destroyed after unlocking, so
        // workers are not blocked while they are torn down.
        done.swap(finished);
        lock.unlock();
        done.clear();

        std::unique_ptr<Quorvane::PluginProcessor> processor;
        try
        {
            // The first job reuses the processor built up front to check the options; every later
            // job gets a new one.
            processor = firstProcessor != nullptr ? std::move(firstProcessor) : makeProcessor(options);
        }
        catch (const RenderError& error) // an option file changed or vanished during the batch
        {
            Console::get().error(error.message);
            // Relocks so that failures changes under the mutex; the lock releases the mutex when
            // it goes out of scope at continue. The slot stays idle for the next job.
            lock.lock();
            ++failures;
            continue;
        }

        lock.lock();
        slot->processor = std::move(processor);
        slot->job = &job;
        lock.unlock();
        // Wakes every worker; only the one whose slot now holds a job passes its wait.
        changed.notify_all();
    }

    {
        std::unique_lock<std::mutex> lock(mutex);
        // Shutdown waits until every slot is idle, so no assigned job is lost.
        changed.wait(lock, [&] { return std::all_of(slots.begin(), slots.end(), [](const Slot& s) { return s.job == nullptr; }); });
        stopping = true;
    }
    changed.notify_all();
    for (auto& worker : workers)
        worker.join();
    // Processors handed back by the last jobs are destroyed here, on the main thread, after all
    // workers have joined.
    finished.clear();
    progress.reset();

    // For example, "2 of 7 inputs failed".
    if (failures > 0)
        Console::get().error(juce::String(failures) + " of " + juce::String(attempted) + " inputs failed");
    return failures > 0 ? 1 : 0;
}

} // namespace render
