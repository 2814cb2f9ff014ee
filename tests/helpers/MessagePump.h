#pragma once

#include "HangGuard.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The test programs own the message thread and must run its event loop for a while and return.
// The framework has no public call for that: MessageManager::runDispatchLoopUntil exists only
// with JUCE_MODAL_LOOPS_PERMITTED, a switch that would change the shipped plug-in's build, and
// runDispatchLoop returns only after a quit message that cannot be taken back. So the tests call
// the dispatcher the framework's own loop and plug-in wrappers use, declared here as it is
// defined in juce_events (native/juce_Messaging_linux.cpp, and the Windows twin). Checked against
// every JUCE release from 8.0.0 to 8.0.12. Declared weak, so that a JUCE without it still links
// and MessagePump.FrameworkStillHasItsDispatcher fails by name (macOS has none either).
namespace juce::detail
{
[[gnu::weak]] bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

inline bool messagePumpAvailable()
{
    return &juce::detail::dispatchNextMessageOnSystemQueue != nullptr;
}

// One message if one is waiting; false when none was.
inline bool dispatchNextMessage()
{
    if (! messagePumpAvailable())
    {
        std::fputs ("MessagePump.h: this JUCE has no juce::detail::dispatchNextMessageOnSystemQueue\n", stderr);
        std::abort();
    }
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
}

// Delivers every message already posted (async updates, button clicks), up to a sane bound.
inline void pumpPendingMessages()
{
    for (int i = 0; i < 1000 && dispatchNextMessage(); ++i)
    {
    }
}

// Runs the event loop (posted messages, timers, X events) for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! dispatchNextMessage())
            juce::Thread::sleep (1);
}

// Runs the event loop until the condition holds, for at most the given time; whether it held.
template <typename Condition>
bool pumpMessagesUntil (Condition condition, int milliseconds = hangMilliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 5)
    {
        if (condition())
            return true;
        pumpMessages (5);
    }
    return condition();
}
