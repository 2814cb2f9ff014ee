#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the user asked for, as typed; nothing here knows the plug-in.
struct CommandLine
{
    enum class Action
    {
        render,
        list,
        info,
        help,
        version
    };

    enum class SampleFormat
    {
        int24,
        float32
    };

    struct Setting
    {
        juce::String id;
        juce::String valueText;
    };

    Action action = Action::render;
    juce::String input, output;
    juce::String pluginPath; // empty: the default bundle
    std::optional<juce::String> preset;
    juce::Array<Setting> settings; // in the order given
    bool bypass = false;
    bool mono = false;
    SampleFormat format = SampleFormat::int24;
    int blockSize = 512;
    double tailSeconds = 0.0;
};

// Throws Failure (badUsage) with a one-line message for anything it cannot make sense of.
CommandLine parseCommandLine (const juce::StringArray& arguments);

// What --help prints (tools/render/Usage.txt, which the manual page is made from too).
juce::String helpText();
