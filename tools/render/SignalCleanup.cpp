#include "SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <iterator>
#include <unistd.h>

namespace
{
// Written by the program, taken by the handler: a lock-free pointer is safe in a signal handler.
std::atomic<const char*> fileToRemove { nullptr };
static_assert (std::atomic<const char*>::is_always_lock_free);

constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

bool ignored (int signalNumber)
{
    struct sigaction current {};
    return ::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Taken before main, that is before the framework sets handlers of its own.
const bool ignoredAtStart[] = { ignored (handledSignals[0]), ignored (handledSignals[1]), ignored (handledSignals[2]) };

extern "C" void removeFileAndEnd (int signalNumber)
{
    if (const auto* file = fileToRemove.exchange (nullptr))
        ::unlink (file);
    // Only async-signal-safe calls from here on: back to the default action, and take it.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}
}

void installSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = removeFileAndEnd;
    sigemptyset (&action.sa_mask);
    for (const auto signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber); // one handler at a time

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        if (! ignoredAtStart[i])
            ::sigaction (handledSignals[i], &action, nullptr);
}

RemovedOnSignal::RemovedOnSignal (const juce::File& file)
    : path (file.getFullPathName().toStdString())
{
    fileToRemove.store (path.c_str());
}

RemovedOnSignal::~RemovedOnSignal()
{
    fileToRemove.store (nullptr);
}
