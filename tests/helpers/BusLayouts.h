#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One bus in and one out, as the processor and the hosts know them.
inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Puts a processor on a mono track (mono in, mono out), or back on a stereo one; false when it
// refuses the layout.
[[nodiscard]] inline bool setMatchingLayout (juce::AudioProcessor& processor, const juce::AudioChannelSet& set)
{
    return processor.setBusesLayout (layoutOf (set, set));
}
