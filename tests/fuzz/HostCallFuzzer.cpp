// Plays sequences of what VST3 hosts do, decoded from the fuzzer's bytes, against the built
// bundle through the raw interfaces, in hosts that answer the plug-in in different ways, and
// checks after every step what must hold whatever the order (HostCalls.h). A failure prints the
// sequence as a list of steps; the input file replays it (run the fuzzer on that file alone).
#include "BundleComponent.h"
#include "HostCalls.h"
#include "HostFixture.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Each sequence reads the plug-in's ranges from an instance of its own code here, which wants
    // a message manager. The fuzzer ends the process with exit(), so the framework is never shut
    // down.
    juce::initialiseJuce_GUI();

    // The bundle stays loaded and entered throughout, so that each sequence's own load is only a
    // reference and the framework inside is not torn down between sequences.
    const auto path = host::sharedObject().getFullPathName();
    static BundleModule module (path.toRawUTF8());
    if (module.factory == nullptr)
    {
        std::fprintf (stderr, "host-call fuzzer: the bundle did not load: %s\n", path.toRawUTF8());
        std::abort();
    }
    hostcalls::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto sequence = hostcalls::decode (data, size);
    if (std::getenv ("DOD_HOST_FUZZ_DESCRIBE") != nullptr)
        std::fprintf (stderr, "%s", hostcalls::describe (sequence).c_str());
    if (const auto failure = hostcalls::play (sequence); ! failure.empty())
    {
        std::fprintf (stderr, "host-call fuzzer: %s\nThe sequence:\n%s", failure.c_str(), hostcalls::describe (sequence).c_str());
        std::abort();
    }
    return 0;
}
