#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

// Everything that stops a run: printed as one line, then the program exits with the code.
// Mistakes in the command line (unknown option, preset or parameter; a value that does not parse
// or is out of range) exit with 2; problems with files or the plug-in exit with 1.
struct Failure : std::runtime_error
{
    enum Code
    {
        problem = 1,
        badUsage = 2
    };

    Failure (Code codeIn, const juce::String& message)
        : std::runtime_error (message.toStdString()), code (codeIn)
    {
    }

    Code code;
};

[[noreturn]] inline void failUsage (const juce::String& message) { throw Failure (Failure::badUsage, message); }
[[noreturn]] inline void fail (const juce::String& message) { throw Failure (Failure::problem, message); }

// Quotes a name or path in messages.
inline juce::String quoted (const juce::String& text) { return text.quoted(); }
