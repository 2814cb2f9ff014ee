#include "SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace
{
// Written by the program, taken by the handler: a lock-free pointer is safe in a signal handler.
std::atomic<const char*> fileToRemove { nullptr };
static_assert (std::atomic<const char*>::is_always_lock_free);

constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

bool ignored (int signalNumber)
{
    struct sigaction current
    {};
    return ::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A C function, as the C library calls it; declared first, as a C function wants.
extern "C" void removeFileAndEnd (int signalNumber);
extern "C" void removeFileAndEnd (int signalNumber)
{
    // unlink, signal and raise are safe in a handler. Then back to the default action, and take
    // it once this handler returns: the program ends by the signal.
    if (const auto* file = fileToRemove.exchange (nullptr))
        ::unlink (file);
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}
}

void installSignalCleanup()
{
    struct sigaction action
    {};
    action.sa_handler = removeFileAndEnd;
    sigemptyset (&action.sa_mask);
    for (const auto signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber); // one handler at a time

    for (const auto signalNumber : handledSignals)
        if (! ignored (signalNumber))
            ::sigaction (signalNumber, &action, nullptr);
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
