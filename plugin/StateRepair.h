#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// What a restored state tree goes through before the parameters take it, in this order: the saved
// program comes off it, its values become the numbers the parameters will hold, and a parameter
// that no node names gets one holding its current value.
namespace StateRepair
{
// The current program, saved on the root so that a host that re-selects its saved program after
// restoring the state selects the program already current, which changes nothing. Blocks without
// it (from 0.1.0) restore the values alone.
const juce::Identifier& programProperty();

// Takes the saved program off the restored tree, whatever it holds, so that only the state's own
// properties stay in it; gives it back only if it is the index of one of numPrograms programs.
std::optional<int> takeProgram (juce::ValueTree& state, int numPrograms);

// Every "value" is restored as the number it reads as. A text value stays in the tree otherwise and
// is saved back as text; one that is not UTF-8 is saved back altered and reads as another number
// on the next load. A value that reads as no number at all (NaN) would pass a parameter's clamping
// and reach the engine, so its node is restored as if it had no value: the parameter's default.
void normaliseValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);

// A restore leaves a parameter that no node names as it is. The framework would append a bare node
// for it and, seeing that node arrive, reset the parameter to its default; so the node is appended
// here first, holding the current value, in the framework's own order (ascending IDs).
void addNodesForUnnamedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);
}
