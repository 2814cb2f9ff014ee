#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Inputs a host might feed while the editor is open, each a stereo loop played end to end.
namespace signals
{
enum class Kind
{
    silence,
    tone,       // a steady 440 Hz sine at -6 dBFS
    noiseBursts // noise whose level never settles: bursts of random length and level, with gaps
};

const char* name (Kind kind);

// Two seconds at the given rate (the tone loops without a seam at whole seconds).
juce::AudioBuffer<float> makeLoop (Kind kind, double sampleRate);
}
