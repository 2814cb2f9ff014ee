/*
 * Small helpers for the GoogleTest suites. They set and read parameters by plain value, fill
 * buffers with noise from a caller's generator, and compare buffers bit for bit. Setting goes
 * through the framework as a host or editor would, and reading takes the atomic the processor
 * sees, so a test exercises the same path as real use.
 */
#pragma once

#include "Params.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// Sets a parameter by plain value through the framework, the way a host or the editor does.
inline void setPlain (ChorusProcessor& processor, const char* id, float plainValue)
{
    // setValueNotifyingHost takes a normalised value, so the plain value is first mapped through
    // the parameter's own range; listeners then hear of it as they would of a user edit.
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float getPlain (ChorusProcessor& processor, const char* id)
{
    // The atomic holds the plain value, not the normalised one the parameter object reports.
    return processor.parameters.getRawParameterValue (id)->load();
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng, float amplitude = 1.0f)
{
    // All randomness comes from the caller's generator, so a fixed seed gives the same noise on
    // every run; channels are filled one after another.
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

// Bit-for-bit equality of two buffers of the same shape, naming the first difference.
inline ::testing::AssertionResult identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // A shape mismatch is reported before any sample is read, which also keeps the indexing below
    // inside both buffers.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "buffers differ in shape";
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (const auto x = a.getSample (ch, i), y = b.getSample (ch, i); std::memcmp (&x, &y, sizeof x) != 0)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << i << ": "
                                                     << a.getSample (ch, i) << " vs " << b.getSample (ch, i);
    return ::testing::AssertionSuccess();
}
