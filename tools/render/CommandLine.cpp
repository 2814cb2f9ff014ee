/*
 * Turns the program's arguments into a CommandLine in one pass from left to right. An argument
 * starting with "--" is an option, except a bare "--"; every other argument is kept as a file
 * name. An option that takes a value reads it after "=" or from the next argument, and a helper in
 * the anonymous namespace parses and range-checks it. Once every argument is read, the chosen
 * action decides how many file names are allowed. Every problem throws through failUsage, so
 * parsing either returns a finished CommandLine or exits with code 2.
 */
#include "CommandLine.h"

#include "Failure.h"
#include "UsageText.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 600.0;

// The whole text must be one number: "2.5" yes, "2.5x" and "" no.
std::optional<double> wholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so requiring end to reach the string's
    // end rejects trailing text: for "2.5x", end points at the 'x' and the result is nullopt.
    // isfinite also turns away "inf" and "nan", which strtod accepts.
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

int parseBlockSize (const juce::String& text)
{
    const auto value = wholeNumber (text);
    // The floor test refuses fractions: "2.5" floors to 2, which is below 2.5. "512" and "512.0"
    // both pass and become 512.
    if (! value || std::floor (*value) < *value || *value < 1 || *value > maxBlockSize)
        failUsage ("--block needs a whole number of frames from 1 to " + juce::String (maxBlockSize) + ", not " + quoted (text));
    return static_cast<int> (*value);
}

double parseTail (const juce::String& text)
{
    const auto value = wholeNumber (text);
    if (! value || *value < 0.0 || *value > maxTailSeconds)
        failUsage ("--tail needs a number of seconds from 0 to " + juce::String (maxTailSeconds) + ", not " + quoted (text));
    return *value;
}

CommandLine::SampleFormat parseFormat (const juce::String& text)
{
    if (text == "int24")
        return CommandLine::SampleFormat::int24;
    if (text == "float32")
        return CommandLine::SampleFormat::float32;
    // failUsage never returns, so no return statement is needed after it.
    failUsage ("--format is int24 or float32, not " + quoted (text));
}

CommandLine::Setting parseSetting (const juce::String& text)
{
    // Only the first "=" splits the text: "a=b=c" gives the ID "a" and the value "b=c". The
    // contains test is needed because upToFirstOccurrenceOf returns the whole text when there is
    // no "=". An empty value, as in "rate=", is accepted.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! text.contains ("=") || id.isEmpty())
        failUsage ("--set needs ID=VALUE, as in rate=2.5, not " + quoted (text));
    return { id, text.fromFirstOccurrenceOf ("=", false, false).trim() };
}
}

CommandLine parseCommandLine (const juce::StringArray& arguments)
{
    CommandLine result;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // A single-dash argument such as "-x" also counts as a file name.
        if (! argument.startsWith ("--") || argument == "--")
        {
            files.add (argument);
            continue;
        }

        // "--name=value" and "--name value" both work for options that take a value.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        // With no "=", name is the whole argument and inlineValue stays empty.
        std::optional<juce::String> inlineValue;
        if (argument.contains ("="))
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);

        // Advancing i here keeps the consumed value from being read again as a file or an option:
        // in "--block 256", the loop moves on past "256".
        auto value = [&]() -> juce::String {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                failUsage (name + " needs a value");
            return arguments[++i];
        };
        // Only the "--help=x" form can attach a value. In "--help x", the "x" becomes a file name,
        // and the action check further down rejects it.
        auto noValue = [&] {
            if (inlineValue)
                failUsage (name + " takes no value");
        };

        // clang-format off: one option per line reads as a table
        if (name == "--help")
        {
            noValue();
            // Action options overwrite one another, so the last one wins: "--list --info" ends as
            // info.
            result.action = CommandLine::Action::help;
        }
        else if (name == "--version")
        {
            noValue();
            result.action = CommandLine::Action::version;
        }
        else if (name == "--list")
        {
            noValue();
            result.action = CommandLine::Action::list;
        }
        else if (name == "--info")
        {
            noValue();
            result.action = CommandLine::Action::info;
        }
        else if (name == "--bypass")
        {
            noValue();
            result.bypass = true;
        }
        else if (name == "--mono")
        {
            noValue();
            result.mono = true;
        }
        else if (name == "--plugin")
            result.pluginPath = value();
        else if (name == "--preset")
            result.preset = value();
        else if (name == "--set")
            result.settings.add (parseSetting (value()));
        else if (name == "--format")
            result.format = parseFormat (value());
        else if (name == "--block")
            result.blockSize = parseBlockSize (value());
        else if (name == "--tail")
            result.tailSeconds = parseTail (value());
        else
            failUsage ("unknown option " + quoted (name) + " (see --help)");
        // clang-format on
    }

    // Only render takes file names.
    if (result.action != CommandLine::Action::render)
    {
        if (! files.isEmpty())
            failUsage ("unexpected argument " + quoted (files[0]));
        return result;
    }

    // Exactly two files: with three, the message quotes the third, which is the first one too
    // many.
    if (files.size() != 2)
        failUsage (files.size() < 2 ? "needs an input file and an output file (see --help)"
                                    : "unexpected argument " + quoted (files[2]));
    result.input = files[0];
    result.output = files[1];
    return result;
}

juce::String helpText()
{
    return usageText;
}
