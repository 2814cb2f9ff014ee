/*
 * Loads a VST3 bundle through JUCE's VST3 format, keeps the first plug-in description found in it
 * and an instance created from that description, then drives the instance. A caller builds the
 * session, may turn a preset name or index into an index with findPreset, calls start with the
 * real rate, block size, layout, preset and parameter values, and then passes blocks to process.
 * The destructor releases the instance's resources. Every error goes through fail or failUsage,
 * which throw Failure.
 */
#include "PluginSession.h"

#include "BuildFiles.h"
#include "Failure.h"

namespace
{
// Used for the installed and home-directory candidates in defaultBundle.
const juce::String bundleName = "DOD OVADOD.vst3";
}

PluginSession::PluginSession (const juce::File& bundle)
{
    if (! bundle.exists())
        fail ("no plug-in at " + quoted (bundle.getFullPathName()) + " (build it with scripts/build.sh, or give --plugin PATH)");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        fail (quoted (bundle.getFullPathName()) + " holds no VST3 plug-in that loads here");

    pluginDescription = *found.getFirst();

    juce::String error;
    // The 48000 Hz and 512 frames only serve creation; start prepares the instance again with the
    // real rate and block size.
    instance = format.createInstanceFromDescription (pluginDescription, 48000.0, 512, error);
    if (instance == nullptr)
        fail ("could not load " + quoted (pluginDescription.name) + ": " + error);
}

PluginSession::~PluginSession()
{
    if (instance != nullptr)
        instance->releaseResources();
}

juce::File PluginSession::defaultBundle()
{
    // Array order is search order: the built bundle, then lib/vst3 beside an installed program,
    // then ~/.vst3.
    const juce::File candidates[] = {
        BuildFiles::builtBundle(),
        BuildFiles::besideProgram ("../lib").getChildFile ("vst3").getChildFile (bundleName),
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getChildFile (bundleName),
    };

    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    // When no candidate is a directory, the last one (~/.vst3) is returned, so the constructor's
    // error names that path.
    return std::end (candidates)[-1];
}

int PluginSession::findPreset (const juce::String& nameOrIndex)
{
    const auto count = instance->getNumPrograms();
    const auto wanted = nameOrIndex.trim();
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (instance->getProgramName (i));

    // A name is tried before an index, ignoring case, so a preset named "3" wins over index 3.
    if (const auto byName = names.indexOf (wanted, true); byName >= 0)
        return byName;

    if (count == 0)
        failUsage (quoted (pluginDescription.name) + " has no presets");

    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789"))
    {
        // Six digits at most keeps the value well inside int; e.g. "0007" with 8 programs gives 7,
        // while "1234567" is reported as out of range.
        if (wanted.length() <= 6 && wanted.getIntValue() < count)
            return wanted.getIntValue();
        failUsage ("preset index " + wanted + " is out of range (0 to " + juce::String (count - 1) + ")");
    }

    // Like the two failUsage calls above, this throws, so no value is returned past it.
    failUsage ("unknown preset " + quoted (nameOrIndex) + " (presets: " + names.joinIntoString (", ") + ")");
}

void PluginSession::start (double sampleRate, int blockSize, bool mono, std::optional<int> preset,
                           const juce::Array<Parameters::Value>& values)
{
    // One input bus and one output bus of the same width.
    const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! instance->setBusesLayout (layout))
        fail (quoted (pluginDescription.name) + " does not take " + set.getDescription().toLowerCase() + " audio");

    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);

    if (preset)
    {
        // JUCE's VST3 wrapper applies a program only when it differs from the current one, and a
        // fresh instance reports program 0 while its parameters still hold their defaults. Going
        // through a neighbouring program makes sure the chosen one is applied.
        instance->setCurrentProgram ((*preset + 1) % instance->getNumPrograms());
        // With 5 programs, preset 0 goes through 1 and then to 0; preset 4 wraps to 0 and then
        // goes to 4.
        instance->setCurrentProgram (*preset);
    }

    // The hosting layer hands these to the plug-in's audio side with the first process call,
    // before that call's audio.
    for (const auto& value : values)
        value.parameter->setValueNotifyingHost (value.normalised);
}

void PluginSession::process (juce::AudioBuffer<float>& block, bool bypassed)
{
    if (bypassed)
        instance->processBlockBypassed (block, noMidi);
    else
        instance->processBlock (block, noMidi);
}
