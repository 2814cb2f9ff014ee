#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// One instance of a VST3 plug-in, loaded and driven through JUCE's VST3 hosting: the path a DAW
// takes. Everything runs on the calling thread, which is the program's message thread.
class PluginSession
{
public:
    // Loads the first plug-in in the bundle; throws Failure when there is none or it will not load.
    explicit PluginSession (const juce::File& bundle);
    ~PluginSession();

    // The bundle beside this build's renderer, then <prefix>/lib/vst3 for an installed renderer in
    // <prefix>/bin, then ~/.vst3.
    static juce::File defaultBundle();

    const juce::PluginDescription& description() const { return pluginDescription; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    // A preset's index from its name (any case) or its index; throws Failure (badUsage).
    int findPreset (const juce::String& nameOrIndex);

    // Prepares for blocks of at most blockSize frames with the mono or the stereo layout, then
    // applies the preset and the parameter values so that they hold from the first block on.
    void start (double sampleRate, int blockSize, bool mono, std::optional<int> preset,
                const juce::Array<Parameters::Value>& values);

    // One block in place, processed or bypassed the way a DAW's bypass button does it.
    void process (juce::AudioBuffer<float>& block, bool bypassed);

private:
    juce::PluginDescription pluginDescription;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer noMidi;
};
