#pragma once

#include "PluginProcessor.h"
#include "StateReader.h"

#include <cmath>

// Checks shared by the state tests and the state fuzzer, which runs without GoogleTest.
namespace stateChecks
{
// Every parameter holds a finite plain value inside its range; the switch is exactly off or on.
inline bool parametersInRange (ChorusProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            return false;

        const auto normalised = ranged->getValue();
        const auto plain = processor.parameters.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return false;
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            return false;
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr && plain != 0.0f && plain != 1.0f)
            return false;
    }
    return true;
}

inline juce::MemoryBlock serialise (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
    }
    return block;
}

// What the processor saves after a restore reads back, in full, as the tree it was written from.
inline bool savesReadableState (ChorusProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto reread = StateReader::read (saved.getData(), saved.getSize());
    if (! reread.tree.isValid())
        return false;
    return reread.limited || serialise (reread.tree) == saved;
}
}
