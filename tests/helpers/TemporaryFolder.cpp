/*
 * Creates per-process temporary folders and removes leftovers. Folder names take the form
 * prefix-pid-XXXXXX, where `mkdtemp` fills in the last six characters. The sweep parses the pid
 * out of each matching name and deletes the folder only when that process no longer exists.
 */
#include "helpers/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace testing_support
{

namespace
{
    juce::File temporaryDirectory() { return juce::File::getSpecialLocation(juce::File::tempDirectory); }
} // namespace

TemporaryFolder::TemporaryFolder(const char* prefix)
{
    const auto pattern = temporaryDirectory().getChildFile(juce::String(prefix) + "-" + juce::String((int) ::getpid()) + "-XXXXXX");
    // One extra byte holds the terminating zero that `strcpy` writes and `mkdtemp` needs.
    juce::HeapBlock<char> path(pattern.getFullPathName().getNumBytesAsUTF8() + 1);
    std::strcpy(path.get(), pattern.getFullPathName().toRawUTF8());
    // `mkdtemp` replaces the trailing XXXXXX in the buffer itself, so `path` then holds the real
    // folder name.
    if (::mkdtemp(path.get()) == nullptr)
    {
        std::perror("mkdtemp");
        std::abort(); // nothing a test does without its folder would mean anything
    }
    folder = juce::File(juce::CharPointer_UTF8(path.get()));
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

void TemporaryFolder::sweepFoldersOfEndedProcesses(const char* prefix)
{
    const juce::String start = juce::String(prefix) + "-";
    for (const auto& entry : juce::RangedDirectoryIterator(temporaryDirectory(), false, start + "*", juce::File::findDirectories))
    {
        const auto rest = entry.getFile().getFileName().substring(start.length());
        const auto pid = rest.upToFirstOccurrenceOf("-", false, false);
        // The rest must be the pid, a dash and six characters. For example, "4242-a1B2c3" has
        // length 11 = 4 + 7; any other shape is left alone.
        if (pid.isEmpty() || ! pid.containsOnly("0123456789") || rest.length() != pid.length() + 7)
            continue;
        // Signal 0 only tests whether the process exists. Only `ESRCH` (no such process) leads to
        // deletion; a live process owned by another user fails with a different error and is kept.
        if (::kill((pid_t) pid.getIntValue(), 0) != 0 && errno == ESRCH)
            entry.getFile().deleteRecursively();
    }
}

} // namespace testing_support
