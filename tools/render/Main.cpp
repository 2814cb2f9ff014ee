// ovadod-render: runs audio files through the plug-in, loaded as a VST3 bundle the way a DAW
// loads it. The steps live in small files: the command line, the plug-in session, the listings
// and the file rendering.
#include "CommandLine.h"
#include "Failure.h"
#include "FileRenderer.h"
#include "PluginSession.h"
#include "Report.h"
#include "SignalCleanup.h"
#include "SourceCommit.h"

#include <iostream>

namespace
{
void run (const CommandLine& commandLine)
{
    if (commandLine.action == CommandLine::Action::help)
    {
        std::cout << helpText();
        return;
    }
    if (commandLine.action == CommandLine::Action::version)
    {
        std::cout << "ovadod-render " DOD_VERSION " (" << sourceCommit() << ")\n";
        return;
    }

    PluginSession session (commandLine.pluginPath.isNotEmpty()
                               ? juce::File::getCurrentWorkingDirectory().getChildFile (commandLine.pluginPath)
                               : PluginSession::defaultBundle());

    if (commandLine.action == CommandLine::Action::list)
        return printPresetsAndParameters (session, std::cout);
    if (commandLine.action == CommandLine::Action::info)
        return printIdentity (session, std::cout);

    // Everything the command line names is checked against the plug-in before any file is touched.
    RenderJob job;
    if (commandLine.preset)
        job.preset = session.findPreset (*commandLine.preset);
    job.values = Parameters::resolve (session.plugin(), commandLine.settings);
    job.input = juce::File::getCurrentWorkingDirectory().getChildFile (commandLine.input);
    job.output = juce::File::getCurrentWorkingDirectory().getChildFile (commandLine.output);
    job.bypass = commandLine.bypass;
    job.mono = commandLine.mono;
    job.format = commandLine.format;
    job.blockSize = commandLine.blockSize;
    job.tailSeconds = commandLine.tailSeconds;

    renderFile (session, job);
}
}

int main (int argc, char* argv[])
{
    installSignalCleanup();

    // The hosting side of JUCE wants a message thread; this one is it.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        run (parseCommandLine (arguments));
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "ovadod-render: " << failure.what() << "\n";
        return failure.code;
    }
}
