#include "Params.h"

namespace Params
{
namespace
{
using ValueToText = std::function<juce::String (float, int)>;

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float min, float max, float step, float skew,
                                                      float defaultValue, ValueToText toText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint },
        name,
        juce::NormalisableRange<float> { min, max, step, skew },
        defaultValue,
        juce::AudioParameterFloatAttributes {}.withStringFromValueFunction (std::move (toText)));
}

juce::String withDecimals (float value, int decimals, const char* unit)
{
    return juce::String (static_cast<double> (value), decimals) + unit;
}

// Percent texts truncate toward zero: 89.9 reads "89%".
juce::String wholePercent (float value)
{
    return juce::String (static_cast<int> (value)) + "%";
}
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ID::rate, "Rate", 0.05f, 8.0f, 0.01f, 0.4f, 0.8f,
                           [] (float v, int) { return withDecimals (v, 2, " Hz"); }));
    layout.add (makeFloat (ID::depth, "Depth", 0.0f, 10.0f, 0.01f, 1.0f, 4.0f,
                           [] (float v, int) { return withDecimals (v, 1, " ms"); }));
    layout.add (makeFloat (ID::feedback, "Feedback", 0.0f, 90.0f, 0.1f, 1.0f, 10.0f,
                           [] (float v, int) { return wholePercent (v); }));
    layout.add (makeFloat (ID::mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 45.0f,
                           [] (float v, int) { return wholePercent (v); }));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ID::bypass, versionHint },
                                                            "Bypass", false));
    return layout;
}
}
