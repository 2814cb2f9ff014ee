#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The state a host saves in its project, as the processor gives it.
inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
