// A person types values into the editor's value boxes, in a host of its own (dod_typing_host):
// the editor in a window of the host's X connection, on an Xvfb of the test's own, with a
// window manager (openbox, as on a desktop) or none, driven with the X server's own pointer and
// keyboard. Every typed value must arrive, whatever came before, and no key the editor took may
// reach the host; a key it does not use must.
#include "BuildFiles.h"
#include "PrivateXServer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The fixes these need: patches/juce/README.md
#if DOD_JUCE_PATCH_FOCUS_GAIN_KEEPS_CURRENT && DOD_JUCE_PATCH_LINUX_UNUSED_KEYS_TO_HOST

namespace
{
enum class Desktop
{
    openbox,
    bare // no window manager
};

struct Sequence
{
    const char* name;
    Desktop desktop;
    int scale;
    std::vector<const char*> steps;            // as dod_typing_host takes them
    std::map<std::string, std::string> values; // what the host shows afterwards
    std::string hostKeys;                      // the keys pressed, and released, in the host's windows
};

// The values the editor opens with.
const std::map<std::string, std::string> defaults { { "rate", "0.80 Hz" }, { "depth", "4.0 ms" }, { "feedback", "10%" }, { "mix", "45%" }, { "bypass", "Off" } };

std::map<std::string, std::string> defaultsWith (std::map<std::string, std::string> changed)
{
    changed.insert (defaults.begin(), defaults.end()); // keeps the changed ones
    return changed;
}

// A preset's values, with some changed afterwards.
std::map<std::string, std::string> presetWith (const char* preset, std::map<std::string, std::string> changed)
{
    const std::map<std::string, std::map<std::string, std::string>> presets {
        { "Lush", { { "rate", "0.90 Hz" }, { "depth", "6.0 ms" }, { "feedback", "15%" }, { "mix", "55%" } } },
        { "Wide", { { "rate", "0.40 Hz" }, { "depth", "8.0 ms" }, { "feedback", "5%" }, { "mix", "50%" } } },
    };
    changed.insert (presets.at (preset).begin(), presets.at (preset).end());
    changed.insert ({ "bypass", "Off" });
    return changed;
}

const Sequence sequences[] = {
    {
        .name = "typed twice",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "open:rate", "type:2.5", "key:Return", "open:depth", "type:7", "key:Return" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" } }),
        .hostKeys = "",
    },
    {
        .name = "after a drag",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "drag:depth", "open:depth", "type:7", "key:Return", "drag:mix", "open:mix", "type:20", "key:Return" },
        .values = defaultsWith ({ { "depth", "7.0 ms" }, { "mix", "20%" } }),
        .hostKeys = "",
    },
    {
        .name = "after a preset pick",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "pick:1", "open:feedback", "type:30", "key:Return", "pick:1", "open:mix", "type:20", "key:Return" },
        .values = presetWith ("Wide", { { "mix", "20%" } }),
        .hostKeys = "",
    },
    {
        .name = "after BYPASS",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "open:rate", "type:2.5", "key:Return", "bypass", "open:depth", "type:7", "key:Return" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "bypass", "On" } }),
        .hostKeys = "",
    },
    {
        .name = "after the focus went to the host and back",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "open:rate", "type:2.5", "key:Return", "host", "open:depth", "type:7", "key:Return", "host", "drag:mix", "open:mix", "type:20", "key:Return" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "mix", "20%" } }),
        .hostKeys = "",
    },
    {
        .name = "every way in turn at scale 2",
        .desktop = Desktop::openbox,
        .scale = 2,
        .steps = { "open:rate", "type:2.5", "key:Return", "drag:depth", "open:depth", "type:7", "key:Return", "bypass", "open:feedback", "type:30", "key:Return", "host", "open:mix", "type:20", "key:Return" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "feedback", "30%" }, { "mix", "20%" }, { "bypass", "On" } }),
        .hostKeys = "",
    },
    {
        .name = "every way in turn with no window manager",
        .desktop = Desktop::bare,
        .scale = 1,
        .steps = { "pick:1", "open:rate", "type:2.5", "key:Return", "drag:depth", "open:depth", "type:7", "key:Return", "bypass", "open:feedback", "type:30", "key:Return", "host", "open:mix", "type:20", "key:Return" },
        .values = presetWith ("Lush", { { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "feedback", "30%" }, { "mix", "20%" }, { "bypass", "On" } }),
        .hostKeys = "",
    },
    {
        .name = "every way in turn at scale 2 with no window manager",
        .desktop = Desktop::bare,
        .scale = 2,
        .steps = { "open:rate", "type:2.5", "key:Return", "bypass", "open:depth", "type:7", "key:Return", "host", "open:mix", "type:20", "key:Return" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "mix", "20%" }, { "bypass", "On" } }),
        .hostKeys = "",
    },
    {
        .name = "Escape cancels, a click elsewhere and Tab commit",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "open:rate", "type:2.5", "key:Escape", "open:depth", "type:7", "panel", "open:feedback", "type:30", "key:Tab" },
        .values = defaultsWith ({ { "depth", "7.0 ms" }, { "feedback", "30%" } }),
        .hostKeys = "",
    },
    {
        .name = "keys the editor does not use reach the host",
        .desktop = Desktop::openbox,
        .scale = 1,
        .steps = { "key:space", "open:rate", "type:2.5", "key:Return", "key:space", "bypass", "key:space", "drag:depth", "key:space", "open:depth", "type:7", "key:Return", "key:space" },
        .values = defaultsWith ({ { "rate", "2.50 Hz" }, { "depth", "7.0 ms" }, { "bypass", "On" } }),
        .hostKeys = "space space space space space",
    },
};

// Runs one sequence in a host process of its own, with a bound: a hang is a failure.
juce::String run (const Sequence& sequence, const std::string& display)
{
    juce::StringArray command { BuildFiles::besideProgram (DOD_TYPING_HOST).getFullPathName(), display,
                                juce::String (sequence.scale), sequence.desktop == Desktop::openbox ? "wm" : "bare" };
    for (const auto* step : sequence.steps)
        command.add (step);
    juce::ChildProcess host;
    if (! host.start (command))
        return "could not start the host";
    const auto finished = host.waitForProcessToFinish (120000);
    if (! finished)
        host.kill();
    const auto output = host.readAllProcessOutput();
    return finished && host.getExitCode() == 0 ? output : "the host failed or hung:\n" + output;
}

std::map<std::string, std::string> valuesIn (const juce::String& output)
{
    std::map<std::string, std::string> values;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains (": ") && ! line.startsWith ("host key"))
            values[line.upToFirstOccurrenceOf (": ", false, false).toStdString()] = line.fromFirstOccurrenceOf (": ", false, false).toStdString();
    return values;
}

// "host keys" or "host key releases"
std::string hostKeysIn (const juce::String& output, const juce::String& what)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (what + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().toStdString();
    return "(not reported)";
}
}

TEST (Typing, EveryTypedValueArrivesAndNoTakenKeyReachesTheHost)
{
    juce::ChildProcess version;
    ASSERT_TRUE (version.start ("openbox --version") && version.readAllProcessOutput().startsWith ("Openbox"))
        << "needs openbox (scripts/setup.sh installs it)";

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        PrivateXServer server; // fresh for each: nothing of the last one's focus or windows stays
        ASSERT_TRUE (server.isRunning()) << "needs Xvfb";
        juce::ChildProcess windowManager;
        if (sequence.desktop == Desktop::openbox)
            ASSERT_TRUE (windowManager.start (juce::StringArray { "env", "DISPLAY=" + juce::String (server.displayName()), "openbox", "--sm-disable" }));

        const auto output = run (sequence, server.displayName());
        EXPECT_EQ (valuesIn (output), sequence.values) << output;
        EXPECT_EQ (hostKeysIn (output, "host keys"), sequence.hostKeys) << output;
        EXPECT_EQ (hostKeysIn (output, "host key releases"), sequence.hostKeys) << output;
        windowManager.kill();
    }
}

#endif
