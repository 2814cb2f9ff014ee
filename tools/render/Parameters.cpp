#include "Parameters.h"

#include "Failure.h"

#include <optional>
#include <regex>

namespace Parameters
{
namespace
{
// VST3 hands a host each parameter as a 32-bit number. A JUCE-built plug-in derives that number
// from its own string ID, with or without the top bit cleared depending on a build option.
juce::uint32 vst3ParameterNumber (const juce::String& stringId, bool topBitCleared)
{
#if JUCE_VERSION >= 0x080005
    return juce::VST3ClientExtensions::convertJuceParameterId (stringId, topBitCleared);
#else
    // JUCE 8.0.4 has no public function for it; its VST3 wrapper hashes the ID the same way.
    const auto hash = static_cast<juce::uint32> (stringId.hashCode());
    return topBitCleared ? (hash & 0x7fffffffu) : hash;
#endif
}

bool hostNumberMatches (const juce::AudioProcessorParameter& parameter, const juce::String& stringId)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    if (hosted == nullptr)
        return false;
    const auto number = hosted->getParameterID();
    for (const auto topBitCleared : { true, false })
        if (number == juce::String (vst3ParameterNumber (stringId, topBitCleared)))
            return true;
    return number == stringId;
}

bool isProgramSelector (const juce::AudioProcessorParameter& parameter, juce::AudioPluginInstance& plugin)
{
    // What JUCE's VST3 wrapper adds when a plug-in has programs: "Program", one step per program.
    return plugin.getNumPrograms() > 1 && parameter.getName (64) == "Program" && parameter.getNumSteps() == plugin.getNumPrograms();
}

struct Reading
{
    double number;
    juce::String unit; // what followed the number, spaces removed, lower case
};

// A value text as the parameter shows it: a number, then an optional unit ("2.50 Hz", "30%").
std::optional<Reading> readNumber (const juce::String& text)
{
    static const std::regex pattern (R"(^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)\s*(.*?)\s*$)");
    std::smatch match;
    const auto utf8 = text.toStdString();
    if (! std::regex_match (utf8, match, pattern))
        return std::nullopt;
    return Reading { std::stod (match[1].str()),
                     juce::String (match[4].str()).removeCharacters (" \t").toLowerCase() };
}

float numericValue (const juce::AudioProcessorParameter& parameter, const juce::String& id, const juce::String& text)
{
    const auto name = parameter.getName (64);
    const auto lowest = parameter.getText (0.0f, 64);
    const auto highest = parameter.getText (1.0f, 64);
    const auto low = readNumber (lowest);
    const auto high = readNumber (highest);
    const auto typed = readNumber (text);
    const auto example = parameter.getText (parameter.getDefaultValue(), 64);

    if (! typed)
        failUsage (name + ": " + quoted (text) + " is not a value (" + id + " takes values like " + quoted (example) + ")");

    // The unit and the range are checked against the parameter's own texts at both ends; the
    // parameter itself would silently ignore a wrong unit and clamp an out-of-range value.
    if (low && high)
    {
        if (typed->unit.isNotEmpty() && typed->unit != low->unit)
            failUsage (name + ": " + quoted (text) + " is not in the parameter's unit (values look like " + quoted (example) + ")");
        if (typed->number < juce::jmin (low->number, high->number) || typed->number > juce::jmax (low->number, high->number))
            failUsage (name + ": " + quoted (text) + " is out of range (" + lowest + " to " + highest + ")");
    }

    return parameter.getValueForText (text);
}

float choiceValue (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto choices = choiceTexts (parameter);
    if (! choices.contains (text.trim(), true))
        failUsage (parameter.getName (64) + ": " + quoted (text) + " is not one of " + choices.joinIntoString (", "));
    return parameter.getValueForText (choices[choices.indexOf (text.trim(), true)]);
}
}

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    const auto candidate = parameter.getName (64).toLowerCase().removeCharacters (" ");
    if (hostNumberMatches (parameter, candidate))
        return candidate;
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter() && ! isProgramSelector (*parameter, plugin))
            result.add (parameter);
    return result;
}

juce::StringArray choiceTexts (const juce::AudioProcessorParameter& parameter)
{
    // A parameter whose lowest value does not read as a number is a set of named choices.
    constexpr int mostChoices = 64;
    const auto steps = parameter.getNumSteps();
    if (readNumber (parameter.getText (0.0f, 64)) || steps < 2 || steps > mostChoices)
        return {};

    juce::StringArray texts;
    for (int i = 0; i < steps; ++i)
        texts.add (parameter.getText (static_cast<float> (i) / static_cast<float> (steps - 1), 64));
    return texts;
}

juce::Array<Value> resolve (juce::AudioPluginInstance& plugin, const juce::Array<CommandLine::Setting>& settings)
{
    const auto parameters = ownParameters (plugin);
    juce::Array<Value> values;

    for (const auto& setting : settings)
    {
        auto* found = [&]() -> juce::AudioProcessorParameter* {
            for (auto* parameter : parameters)
                if (hostNumberMatches (*parameter, setting.id))
                    return parameter;
            return nullptr;
        }();

        if (found == nullptr)
        {
            juce::StringArray known;
            for (auto* parameter : parameters)
                known.add (idOf (*parameter));
            failUsage ("unknown parameter " + quoted (setting.id) + " (parameters: " + known.joinIntoString (", ") + ")");
        }

        const auto normalised = choiceTexts (*found).isEmpty() ? numericValue (*found, setting.id, setting.valueText)
                                                               : choiceValue (*found, setting.valueText);
        values.add ({ found, normalised });
    }
    return values;
}
}
