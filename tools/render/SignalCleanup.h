#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Ctrl-C, SIGTERM or a closed terminal would otherwise end a render with its hidden temporary
// file left beside the output. Once installSignalCleanup() has run, such a signal removes the
// file of the RemovedOnSignal alive at that moment, then ends the program by the same signal,
// so that its parent sees it as interrupted (a shell shows 130, 143 or 129). Signals ignored
// when the program started (nohup, background jobs) stay ignored.
void installSignalCleanup();

// Names the one file a signal removes, from construction to destruction.
class RemovedOnSignal
{
public:
    explicit RemovedOnSignal (const juce::File& file);
    ~RemovedOnSignal();

    RemovedOnSignal (const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator= (const RemovedOnSignal&) = delete;

private:
    std::string path; // kept as bytes here, so that the signal handler needs no allocation
};
