#pragma once

// Folders that belong to one test process: several test programs (two ctest runs, the fuzzers,
// another checkout's suite) share the machine's temporary directory at the same time.

#include <juce_core/juce_core.h>

namespace testing_support
{

/** A new empty folder in the temporary directory, created atomically under a name no other
    process can get (mkdtemp), and deleted with everything in it when the object goes. The name
    carries the process id, so that sweepFoldersOfEndedProcesses can find the folders of a
    process that was killed before it could delete its own. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* prefix = "quorvane-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const juce::File& get() const { return folder; }

    /** Deletes the folders made with this prefix by processes that no longer run. */
    static void sweepFoldersOfEndedProcesses(const char* prefix);

private:
    juce::File folder;
};

} // namespace testing_support
