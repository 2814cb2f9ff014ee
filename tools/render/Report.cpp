/*
 * Prints two listings read from a hosted session. The first lists each program name with its
 * index, then each of the plug-in's own parameters in padded columns of ID, name, range and
 * default, then the host's bypass switch if there is one. The second prepares the instance at
 * 48000 Hz with 512-frame blocks, asks which layouts it supports, and prints one labelled line for
 * each fact from the description and the instance. Apart from that preparation, both only read
 * from the session.
 */
#include "Report.h"

namespace
{
// Two trailing spaces keep columns apart; paddedRight never shortens text, so an ID longer than
// the width pushes the rest of its row to the right.
juce::String column (const juce::String& text, int width)
{
    return text.paddedRight (' ', width) + "  ";
}

// Only asks whether the layout is supported, without setting it, so the instance keeps the layout
// it has.
bool accepts (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.checkBusesLayoutSupported (layout);
}
}

void printPresetsAndParameters (PluginSession& session, std::ostream& out)
{
    auto& plugin = session.plugin();

    out << "Presets (--preset NAME or INDEX):\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        out << "  " << i << "  " << plugin.getProgramName (i) << "\n";
    if (plugin.getNumPrograms() == 0)
        out << "  (none)\n";

    out << "\nParameters (--set ID=VALUE):\n  "
        << column ("ID", 10) << column ("Name", 10) << column ("Range", 20) << "Default\n";
    for (auto* parameter : Parameters::ownParameters (plugin))
    {
        const auto choices = Parameters::choiceTexts (*parameter);
        // A numeric parameter shows the texts at both ends of its normalised range, e.g. "0.00 Hz
        // to 10.00 Hz"; a choice parameter shows "Off or On".
        const auto range = choices.isEmpty() ? parameter->getText (0.0f, 64) + " to " + parameter->getText (1.0f, 64)
                                             : choices.joinIntoString (" or ");
        out << "  " << column (Parameters::idOf (*parameter), 10) << column (parameter->getName (64), 10)
            << column (range, 20) << parameter->getText (parameter->getDefaultValue(), 64) << "\n";
    }

    if (plugin.getBypassParameter() != nullptr)
        out << "\nThe host's own \"" << plugin.getBypassParameter()->getName (64) << "\" switch: --bypass\n";
}

void printIdentity (PluginSession& session, std::ostream& out)
{
    const auto& d = session.description();
    auto& plugin = session.plugin();
    // Prepared first, at the rate and block size the session was created with, so that latency and
    // tail are read from a prepared instance.
    plugin.prepareToPlay (48000.0, 512);

    juce::StringArray layouts;
    if (accepts (plugin, juce::AudioChannelSet::stereo()))
        layouts.add ("stereo");
    if (accepts (plugin, juce::AudioChannelSet::mono()))
        layouts.add ("mono");

    // MIDI in only gives "in", in and out gives "in and out", and neither gives an empty text that
    // the Kind line shows as "no MIDI".
    const auto midi = juce::String (plugin.acceptsMidi() ? "in" : "") + (plugin.acceptsMidi() && plugin.producesMidi() ? " and " : "") + (plugin.producesMidi() ? "out" : "");

    const std::pair<const char*, juce::String> lines[] = {
        { "Name", d.name },
        { "Manufacturer", d.manufacturerName },
        { "Version", d.version },
        { "Format", d.pluginFormatName },
        { "Category", d.category },
        { "Kind", juce::String (d.isInstrument ? "instrument" : "effect") + (midi.isEmpty() ? ", no MIDI" : ", MIDI " + midi) },
        { "Unique ID", juce::String::toHexString (d.uniqueId).paddedLeft ('0', 8) },
        { "Identifier", d.createIdentifierString() },
        { "Bundle", d.fileOrIdentifier },
        { "Layouts", layouts.joinIntoString (", ") + " (same in and out)" },
        { "Sample format", plugin.supportsDoublePrecisionProcessing() ? "32-bit and 64-bit float" : "32-bit float" },
        { "Latency", juce::String (plugin.getLatencySamples()) + " samples" },
        { "Tail", juce::String (plugin.getTailLengthSeconds()) + " s" },
        { "Programs", juce::String (plugin.getNumPrograms()) },
        { "Parameters", juce::String (plugin.getParameters().size()) },
        { "Editor", plugin.hasEditor() ? "yes" : "no" },
    };

    for (const auto& [label, value] : lines)
        out << column (juce::String (label) + ":", 14) << value << "\n";
}
