#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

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

// The layouts a host may ask for, one bus in and one out, and whether the plug-in takes each:
// mono or stereo, the same both ways, and nothing else.
struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool accepted;

    std::string name() const { return (in.getDescription() + " -> " + out.getDescription()).toStdString(); }
};

inline const std::vector<LayoutCase>& layoutCases()
{
    using CS = juce::AudioChannelSet;
    static const std::vector<LayoutCase> cases {
        { CS::stereo(), CS::stereo(), true },
        { CS::mono(), CS::mono(), true },
        { CS::mono(), CS::stereo(), false },
        { CS::stereo(), CS::mono(), false },
        { CS::create5point1(), CS::create5point1(), false },
        { CS::quadraphonic(), CS::quadraphonic(), false },
        { CS::stereo(), CS::disabled(), false },
        { CS::disabled(), CS::stereo(), false },
    };
    return cases;
}
