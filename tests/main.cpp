#include "helpers/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>

namespace
{
    int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Presets, MIDI maps and the settings file live under the user's home: give every run a
    // home of its own so that tests neither see nor change the developer's files, nor those of
    // a test program running at the same time.
    testing_support::TemporaryFolder::sweepFoldersOfEndedProcesses("quorvane-test-home");
    testing_support::TemporaryFolder home("quorvane-test-home");
    setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);

    // Windows on Xvfb raise harmless X errors that would otherwise abort the process.
    XSetErrorHandler(ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
