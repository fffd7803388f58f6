// One JUCE message manager for the whole test run: parameter state, timers,
// components and images all expect it.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Unit suites never talk to an X server. JUCE opens whatever DISPLAY
    // names, or ":0.0" when it is unset, and during a parallel test run that
    // can be an end-to-end test's private server: once that server quits,
    // Xlib ends this process with "XIO: fatal IO error". A display name
    // without a display number is refused by Xlib before it opens any
    // socket, so JUCE finds no X server here, at once and on every run,
    // whatever display the run was started with.
    setenv ("DISPLAY", "no-x-server-for-unit-tests", 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
