#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the bundle the build produced through the framework's VST3 hosting, as a DAW does.
namespace host
{
juce::File bundle();       // "DOD OVADOD.vst3"
juce::File sharedObject(); // the module inside the bundle

juce::PluginDescription describe();
std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 48000.0, int blockSize = 512);

// The instance's parameter of that name, as the host lists it (throws if there is none).
juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const char* name);
}
