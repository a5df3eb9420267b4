// One libFuzzer program per target; QUORVANE_FUZZ_TARGET selects which (see CMakeLists.txt).

#include "fuzz/FuzzTargets.h"
#include "helpers/TemporaryFolder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
    constexpr const char* homePrefix = "quorvane-fuzz-home";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Presets and the settings file live under the home folder: keep the fuzzer out of the real
    // one, and each fuzzing process (fork and jobs modes start many) out of the others'.
    // libFuzzer leaves with exit() after a normal run, which deletes the folder with the other
    // statics; after a crash or a timeout it leaves with _Exit(), and the next run sweeps it.
    testing_support::TemporaryFolder::sweepFoldersOfEndedProcesses(homePrefix);
    static testing_support::TemporaryFolder home(homePrefix);
    setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    static auto* juceLifetime = new juce::ScopedJuceInitialiser_GUI(); // lives as long as the process
    juce::ignoreUnused(juceLifetime);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* processor = fuzzing::makeProcessor().release();
    if (! fuzzing::run(fuzzing::Target::QUORVANE_FUZZ_TARGET, *processor, data, size))
        std::abort();
    return 0;
}
