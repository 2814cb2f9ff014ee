#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// A host's audio thread: plays a loop through the instance in 512-frame blocks, each one handed
// over when real time reaches it, as an audio interface would ask for them.
class PacedAudio
{
public:
    PacedAudio (juce::AudioPluginInstance& instance, juce::AudioBuffer<float> loop, double sampleRate);
    ~PacedAudio();

    static constexpr int blockSize = 512;

private:
    void run();

    juce::AudioPluginInstance& instance;
    const juce::AudioBuffer<float> loop;
    const double sampleRate;
    std::atomic<bool> stop { false };
    std::thread thread;
};
