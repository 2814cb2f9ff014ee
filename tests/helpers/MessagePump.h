#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own Linux dispatcher (juce_events), the one its plug-in wrappers use between
// host calls; the test programs own the message thread and drive it with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers every message already posted (async updates, button clicks), up to a sane bound.
inline void pumpPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Runs the event loop (posted messages, timers, X events) for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
