// One libFuzzer program per target; QUORVANE_FUZZ_TARGET selects which (see CMakeLists.txt).

#include "fuzz/FuzzTargets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Presets and the settings file live under the home folder: keep the fuzzer out of the real one.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("quorvane-fuzz-home", "");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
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
