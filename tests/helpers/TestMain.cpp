#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The framework wants its message manager alive for parameter trees, timers and components.
// Tests run on this thread, which is therefore the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
