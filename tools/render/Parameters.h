#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CommandLine.h"

// The hosted plug-in's parameters as the command line names them.
namespace Parameters
{
// The ID a user types: the plug-in's own string ID ("rate") when the host-side number can be
// traced back to it, otherwise the host-side number itself.
juce::String idOf (const juce::AudioProcessorParameter& parameter);

// The plug-in's own parameters, without the two the framework adds for the host (its bypass
// switch and its program selector, reached through --bypass and --preset).
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin);

struct Value
{
    juce::AudioProcessorParameter* parameter;
    float normalised;
};

// Finds each parameter by ID and has it read its value text; throws Failure (badUsage) for an
// unknown ID, a text that is not a value of the parameter, or a value out of its range.
juce::Array<Value> resolve (juce::AudioPluginInstance& plugin, const juce::Array<CommandLine::Setting>& settings);

// The texts a parameter has instead of numbers ("Off", "On"); empty for a numeric one.
juce::StringArray choiceTexts (const juce::AudioProcessorParameter& parameter);
}
