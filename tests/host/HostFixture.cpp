/*
 * Describes the built bundle through the framework's VST3 hosting, builds instances from that
 * description, and finds parameters by the name the host lists. Each instantiate call scans the
 * bundle afresh through describe. Failures are recorded in the running test, not thrown, except an
 * unknown parameter name.
 */
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace host
{
juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    // Several types count as a failure, yet the first is still returned.
    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in in " << bundle().getFullPathName() << ", found " << found.size();
    // An empty scan yields a default description, so instantiate then fails and reports the
    // loader's error.
    return found.isEmpty() ? juce::PluginDescription {} : *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}

juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const char* name)
{
    // Names are read truncated to 64 characters, so a longer name never matches.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return *parameter;
    throw std::runtime_error (name);
}
}
