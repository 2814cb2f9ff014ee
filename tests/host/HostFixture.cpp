#include "HostFixture.h"

#include <gtest/gtest.h>

namespace host
{
juce::File sharedObject()
{
    return juce::File (DOD_VST3_BINARY);
}

juce::File bundle()
{
    // <bundle>/Contents/<arch>-linux/<name>.so
    return sharedObject().getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in in " << bundle().getFullPathName() << ", found " << found.size();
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
}
