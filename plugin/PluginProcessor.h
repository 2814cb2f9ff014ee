/*
 * Declares the chorus processor. Its public parameter tree and level meters are read by the
 * editor. Privately it holds the per-block steps, the parameter pointers looked up once, and the
 * engine state that prepareToPlay resets and processBlock advances. The current program is atomic
 * because host calls, the editor and state restoring all read or write it.
 */
#pragma once

#include "Levels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class ChorusProcessor final : public juce::AudioProcessor
{
public:
    ChorusProcessor();
    ~ChorusProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Declared before raw, so it is built first and raw's lookups find its parameters.
    juce::AudioProcessorValueTreeState parameters;
    Levels levels;

private:
    // Per-block steps of processBlock, in the order a block flows through them.
    void clearExtraOutputs (juce::AudioBuffer<float>& buffer) const;
    void refreshBlockSettings();
    void runChorus (float* left, float* right, int numSamples);

    // The raw parameter values, looked up once here so the audio thread never searches by ID.
    struct RawParameters
    {
        std::atomic<float>* rate;
        std::atomic<float>* depth;
        std::atomic<float>* feedback;
        std::atomic<float>* mix;
        std::atomic<float>* bypass;
    };
    // Const: it is set only in the constructor's initialiser list.
    const RawParameters raw;

    // These defaults hold only until prepareToPlay overwrites them.
    double sampleRate = 48000.0;
    double baseDelayMs = 18.0;
    // Empty until prepareToPlay runs; processBlock skips the chorus while either line is empty.
    std::vector<float> delayLeft;
    // The next index to write, which runLine returns wrapped into [0, length).
    int writeLeft = 0;
    std::vector<float> delayRight;
    int writeRight = 0;
    // A fraction of a cycle in [0, 1), carried from block to block.
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    double lfoSampleRate = 48000.0;
    float depthMs = 5.0f;
    float mixAmount = 0.5f;
    float feedbackAmount = 0.0f;
    // The previous chunk's last tap output, fed back into the first sample of the next chunk.
    float lastWetLeft = 0.0f;
    float lastWetRight = 0.0f;
    // Relaxed ordering: only the index itself is shared, with no other data tied to it.
    std::atomic<int> currentProgram { 0 };

    friend struct ChorusProcessorProbe; // read-only view of the engine for the tests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusProcessor)
};
