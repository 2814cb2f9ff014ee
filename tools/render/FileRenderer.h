#pragma once

#include "CommandLine.h"
#include "Parameters.h"
#include "PluginSession.h"

#include <optional>

struct RenderJob
{
    juce::File input, output;
    std::optional<int> preset;
    juce::Array<Parameters::Value> values;
    bool bypass = false;
    bool mono = false;
    CommandLine::SampleFormat format = CommandLine::SampleFormat::int24;
    int blockSize = 512;
    double tailSeconds = 0.0;
};

// Checks both paths and that the input is whole, then streams the input through the plug-in
// block by block into a temporary file beside the output, and renames it into place only when
// everything worked. Throws Failure with a one-line message otherwise, leaving no output behind.
void renderFile (PluginSession& session, const RenderJob& job);
