#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's parameters, declared once. Every other part of the code reaches a
// parameter through the processor's value tree by one of these IDs.
namespace Params
{
namespace ID
{
inline constexpr auto rate = "rate";
inline constexpr auto depth = "depth";
inline constexpr auto feedback = "feedback";
inline constexpr auto mix = "mix";
inline constexpr auto bypass = "bypass";
}

// Version hint given to every juce::ParameterID.
inline constexpr int versionHint = 1;

// The five parameters in host order: rate, depth, feedback, mix, bypass.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
}
