#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own Linux dispatcher (juce_events); the test runner owns the message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers pending messages (timers, async updates) for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
