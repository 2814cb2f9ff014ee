// The tests run the framework's event loop through a function it does not publish
// (helpers/MessagePump.h). A JUCE update that drops or changes it fails here, by name.
#include "MessagePump.h"

#include <gtest/gtest.h>

TEST (MessagePump, FrameworkStillHasItsDispatcher)
{
    ASSERT_TRUE (messagePumpAvailable())
        << "this JUCE no longer defines juce::detail::dispatchNextMessageOnSystemQueue; "
           "tests/helpers/MessagePump.h needs another way to run the event loop";

    bool called = false;
    juce::MessageManager::callAsync ([&] { called = true; });
    pumpPendingMessages();
    EXPECT_TRUE (called) << "a posted call was not delivered";

    struct Ticks : juce::Timer
    {
        int count = 0;
        void timerCallback() override { ++count; }
    } ticks;
    ticks.startTimer (5);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ticks.count > 0; })) << "a timer did not fire";
    ticks.stopTimer();
}
