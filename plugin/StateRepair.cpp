#include "StateRepair.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace StateRepair
{
namespace
{
const juce::Identifier& idProperty()
{
    static const juce::Identifier id ("id");
    return id;
}

const juce::Identifier& valueProperty()
{
    static const juce::Identifier value ("value");
    return value;
}
}

const juce::Identifier& programProperty()
{
    static const juce::Identifier program ("program");
    return program;
}

std::optional<int> takeProgram (juce::ValueTree& state, int numPrograms)
{
    const auto* stored = state.getPropertyPointer (programProperty());
    if (stored == nullptr)
        return std::nullopt;

    const auto isNumber = stored->isInt() || stored->isInt64() || stored->isDouble();
    const auto number = static_cast<double> (*stored);
    state.removeProperty (programProperty(), nullptr);

    if (! isNumber || ! juce::exactlyEqual (number, std::floor (number)) || number < 0.0 || number >= numPrograms)
        return std::nullopt;
    return static_cast<int> (number);
}

void normaliseValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    for (auto child : state)
    {
        const auto* value = child.getPropertyPointer (valueProperty());
        if (value == nullptr)
            continue;

        auto number = static_cast<double> (*value);
        if (std::isnan (number))
        {
            child.removeProperty (valueProperty(), nullptr);
            continue;
        }

        // Clamped and snapped to the parameter's range here, not only as the parameter takes it:
        // when the parameter already held the value it comes to, the framework keeps the value as
        // it came in the tree, and saves it so. Values within rounding of the one they snap to are
        // left alone: the framework's own saved values lie a few float steps off their grid, and
        // must restore to the same bytes.
        if (auto* parameter = tree.getParameter (child[idProperty()].toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto held = static_cast<double> (range.snapToLegalValue (static_cast<float> (juce::jlimit<double> (range.start, range.end, number))));
            if (std::abs (held - number) > 1.0e-6 * (range.end - range.start))
                number = held;
        }

        if (! value->isDouble() || ! juce::exactlyEqual (number, static_cast<double> (*value)))
            child.setProperty (valueProperty(), number, nullptr);
    }
}

void addNodesForUnnamedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    std::vector<juce::String> ids;
    for (auto* parameter : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.push_back (ranged->paramID);
    std::sort (ids.begin(), ids.end());

    const auto isNamed = [&state] (const juce::String& id) {
        return std::any_of (state.begin(), state.end(), [&id] (const juce::ValueTree& child) {
            return child[idProperty()].toString() == id; // the framework's own match
        });
    };

    for (const auto& id : ids)
    {
        if (isNamed (id))
            continue;

        juce::ValueTree node ("PARAM");
        node.setProperty (idProperty(), id, nullptr);
        node.setProperty (valueProperty(), tree.getRawParameterValue (id)->load(), nullptr);
        state.appendChild (node, nullptr);
    }
}
}
