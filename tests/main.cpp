#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <unistd.h>

namespace
{
    int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Presets, MIDI maps and the settings file live under the user's home: give every run a
    // fresh one so that tests neither see nor change the developer's own files. CTest runs test
    // processes side by side: a name that merely does not exist yet can be picked by two of them
    // at once, so the process id tells the folders apart.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("quorvane-test-home-" + juce::String((int) getpid()));
    home.deleteRecursively(); // left behind by an earlier process with the same id
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Windows on Xvfb raise harmless X errors that would otherwise abort the process.
    XSetErrorHandler(ignoreXErrors);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
