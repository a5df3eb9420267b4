#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

namespace
{
    int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Presets, MIDI maps and the settings file live under the user's home: give every run a
    // fresh one so that tests neither see nor change the developer's own files.
    // mkdtemp makes the folder atomically: ctest runs test processes side by side, and two of
    // them must never share (and delete) one home.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("quorvane-test-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const juce::File home(pattern);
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
