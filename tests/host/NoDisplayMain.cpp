#include "OwnDisplayZero.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// As helpers/TestMain.cpp, in namespaces of the program's own where display :0 is its own
// (OwnDisplayZero.h), entered before anything starts a thread, and with no display named.
int main (int argc, char** argv)
{
    OwnDisplayZero::enterOwnNamespaces();
    unsetenv ("DISPLAY");
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
