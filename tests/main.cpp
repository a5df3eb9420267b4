#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
    int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windows on Xvfb raise harmless X errors that would otherwise abort the process.
    XSetErrorHandler(ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
