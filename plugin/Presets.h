#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The factory presets. The host sees them as programs; the editor lists them in its selector.
namespace Presets
{
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values; // (parameter ID, plain value), applied in order
};

// Built once on first use and never modified; the reference stays valid while the module is loaded.
const std::vector<Preset>& getFactoryPresets();
}
