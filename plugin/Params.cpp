/*
 * Describes the four continuous parameters in one table, each with its range, default and display
 * text, and turns each row into a framework parameter. createLayout adds the rows in table order
 * and then the bypass switch, so the table order is the order hosts see.
 */
#include "Params.h"

namespace Params
{
namespace
{
juce::String withDecimals (float value, int decimals, const char* unit)
{
    // Prints a fixed number of decimal places and appends the unit text directly, so every unit
    // string carries its own leading space.
    return juce::String (static_cast<double> (value), decimals) + unit;
}

// Percent texts truncate toward zero: 89.9 reads "89%".
juce::String wholePercent (float value)
{
    return juce::String (static_cast<int> (value)) + "%";
}

// The table's lambdas capture nothing, so they convert to the plain function pointer in toText and
// the whole table can stay constexpr.
struct FloatParameter
{
    const char* id;
    const char* name;
    float min, max, step, skew; // the framework's range: a skew below 1 gives low values more travel
    float defaultValue;
    juce::String (*toText) (float value, int maximumLength); // as hosts and the editor show it
};

// The continuous parameters in host order; bypass follows them.
constexpr FloatParameter floatParameters[] = {
    {
        .id = ID::rate,
        .name = "Rate",
        .min = 0.05f,
        .max = 8.0f,
        .step = 0.01f,
        .skew = 0.4f,
        .defaultValue = 0.8f,
        .toText = [] (float v, int) { return withDecimals (v, 2, " Hz"); },
    },
    {
        .id = ID::depth,
        .name = "Depth",
        .min = 0.0f,
        .max = 10.0f,
        .step = 0.01f,
        .skew = 1.0f,
        .defaultValue = 4.0f,
        .toText = [] (float v, int) { return withDecimals (v, 1, " ms"); },
    },
    {
        .id = ID::feedback,
        .name = "Feedback",
        .min = 0.0f,
        .max = 90.0f,
        .step = 0.1f,
        .skew = 1.0f,
        .defaultValue = 10.0f,
        .toText = [] (float v, int) { return wholePercent (v); },
    },
    {
        .id = ID::mix,
        .name = "Mix",
        .min = 0.0f,
        .max = 100.0f,
        .step = 0.1f,
        .skew = 1.0f,
        .defaultValue = 45.0f,
        .toText = [] (float v, int) { return wholePercent (v); },
    },
};

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const FloatParameter& p)
{
    // The range's step snaps values to 0.01 or 0.1. toText ignores the maximum length the
    // framework passes in.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { p.id, versionHint },
        p.name,
        juce::NormalisableRange<float> { p.min, p.max, p.step, p.skew },
        p.defaultValue,
        juce::AudioParameterFloatAttributes {}.withStringFromValueFunction (p.toText));
}
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& parameter : floatParameters)
        layout.add (makeFloat (parameter));
    // An on/off parameter that is off by default, added after the loop so it always follows the
    // four continuous ones.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ID::bypass, versionHint },
                                                            "Bypass", false));
    return layout;
}
}
