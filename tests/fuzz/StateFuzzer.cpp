// Feeds arbitrary bytes to the state restore and checks what it is left with: once to a real
// processor directly, and once the way a host does it, to the built bundle's VST3 component,
// where the framework takes its trailer off the block before the processor sees the rest.
#include "BuildFiles.h"
#include "BundleComponent.h"
#include "StateChecks.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

bool sameValues (ChorusProcessor& a, ChorusProcessor& b)
{
    for (auto* parameter : a.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;
        const auto difference = a.parameters.getRawParameterValue (id)->load() - b.parameters.getRawParameterValue (id)->load();
        if (std::abs (difference) > 1.0e-4f) // an unsnapped default may come back snapped
            return false;
    }
    return true;
}

const juce::String& modulePath()
{
    static const auto path = BuildFiles::moduleInBundle (BuildFiles::bundleToLoad()).getFullPathName();
    return path;
}

BundleModule& bundle()
{
    static BundleModule module (modulePath().toRawUTF8());
    return module;
}

// The plug-in's block at the front of a component state, read as the processor reads it.
ChorusProcessor& restoredFromComponentState (const std::vector<char>& state, ChorusProcessor& into)
{
    into.setStateInformation (state.data(), static_cast<int> (state.size()));
    return into;
}

void restoreThroughTheHostPath (const std::uint8_t* data, size_t size)
{
    BundleComponent component (bundle());
    if (! component.valid())
        fail ("the bundle's component could not be created");
    component.setState (data, size);
    const auto saved = component.getState();

    // What the component saves keeps every parameter in range, and restores to itself.
    ChorusProcessor view;
    if (! stateChecks::parametersInRange (restoredFromComponentState (saved, view)))
        fail ("a parameter left its range through the host path");

    BundleComponent reloaded (bundle());
    reloaded.setState (saved.data(), saved.size());
    if (reloaded.getState() != saved)
        fail ("the component's saved state restores to another state");
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Parameter trees want a message manager. The fuzzer ends the process with exit(), so the
    // framework is never shut down: its static teardown would race its own singletons.
    juce::initialiseJuce_GUI();

    // One instance that lives throughout keeps the framework's timer thread running, instead of
    // starting and stopping it for every input.
    static auto* const keepTimersRunning = new ChorusProcessor();
    juce::ignoreUnused (keepTimersRunning);

    if (bundle().factory == nullptr)
        fail (("the bundle did not load: " + modulePath()).toRawUTF8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Wherever the framework's own reader is safe to run, both readers build the same tree.
    const auto ours = StateReader::read (data, size);
    if (! ours.limited)
    {
        const auto theirs = juce::ValueTree::readFromData (data, size);
        if (stateChecks::serialise (ours.tree) != stateChecks::serialise (theirs))
            fail ("the reader disagrees with the framework's on a block within bounds");
    }

    ChorusProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));
    if (! stateChecks::parametersInRange (processor))
        fail ("a parameter left its range");
    if (! stateChecks::savesReadableState (processor))
        fail ("the saved state does not read back");

    // What it saves brings a new instance to the same values.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ChorusProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    if (! sameValues (processor, reloaded))
        fail ("the saved state restores different values");

    restoreThroughTheHostPath (data, size);
    return 0;
}
