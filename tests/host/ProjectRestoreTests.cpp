// A project reopened as hosts reopen it: the saved component state handed back to a new
// instance, with the host re-selecting the program it saved and restoring the parameter values
// it saved, in the orders real hosts use. Whatever the order, the plug-in sounds as it was saved.
#include "HostFixture.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#if DOD_JUCE_PATCH_VST3_RESTORE_DROPS_STALE_CHANGES // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;
using host::RawPlugin;

const char* const ids[] = { "rate", "depth", "feedback", "mix", "bypass" };
const char* const titles[] = { "Rate", "Depth", "Feedback", "Mix", "Bypass" }; // the first "Bypass" is the plug-in's own

// What a host keeps of an instance in its project: the component state, the program it shows,
// and each parameter's value as it shows it.
struct Project
{
    std::vector<char> state;
    int program = 0;
    std::map<Vst::ParamID, Vst::ParamValue> values;
    std::map<std::string, double> plain; // what the plug-in held, to compare against
};

// A value as the host keeps it, normalised by the plug-in's own text conversion.
Vst::ParamValue normalisedFromText (RawPlugin& plugin, Vst::ParamID id, const juce::String& text)
{
    Vst::String128 utf16 {};
    text.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (utf16), sizeof (utf16));
    Vst::ParamValue normalised = -1.0;
    EXPECT_EQ (plugin.controller->getParamValueByString (id, utf16, normalised), kResultOk) << text;
    return normalised;
}

Project save (RawPlugin& plugin)
{
    Project project;
    project.state = plugin.saveState();
    const auto programId = plugin.idOf ("Program");
    project.program = juce::roundToInt (plugin.controller->getParamNormalized (programId) * 4.0);
    for (int i = 0; i < 5; ++i)
    {
        const auto plain = plugin.plainValue (ids[i]);
        const auto id = plugin.idOf (titles[i]);
        project.plain[ids[i]] = plain;
        project.values[id] = normalisedFromText (plugin, id, juce::String (plain));
    }
    return project;
}

using Step = std::function<void (RawPlugin&, const Project&)>;

const Step loadState = [] (RawPlugin& p, const Project& saved) { ASSERT_EQ (p.loadState (saved.state), kResultOk); };
const Step reselectProgram = [] (RawPlugin& p, const Project& saved) { p.selectProgram (saved.program); };
const Step restoreValues = [] (RawPlugin& p, const Project& saved) {
    for (const auto& [id, value] : saved.values)
        p.controller->setParamNormalized (id, value);
};

// Playback as Ardour runs it: every change the plug-in reports from a block is taken into the
// host's own controls and handed back to the plug-in with the next block.
const Step play = [] (RawPlugin& p, const Project&) {
    p.startProcessing (48000.0, 512);
    auto fromHost = std::make_unique<host::ParameterChanges>();
    for (int block = 0; block < 4; ++block)
    {
        std::vector<std::vector<float>> in (2, std::vector<float> (512, 0.0f)), out = in;
        auto fromPlugin = std::make_unique<host::ParameterChanges>();
        ASSERT_EQ (p.process (in, out, fromHost.get(), fromPlugin.get()), kResultOk);
        fromHost = std::move (fromPlugin);
    }
    p.stopProcessing();
};

struct Sequence
{
    const char* name;
    std::function<void (RawPlugin&)> edit; // what the user did before saving
    std::vector<Step> reopen;
};

void moveKnobs (RawPlugin& p)
{
    p.controller->setParamNormalized (p.idOf ("Mix"), 1.0);
    p.controller->setParamNormalized (p.idOf ("Feedback"), 40.0 / 90.0);
}
}

TEST (ProjectRestore, ReopensExactlyAsSavedInEveryHostOrder)
{
    const auto lushThenKnobs = [] (RawPlugin& p) { p.selectProgram (1); moveKnobs (p); };
    const auto vibratoThenKnobs = [] (RawPlugin& p) { p.selectProgram (3); moveKnobs (p); };

    const Sequence sequences[] = {
        { "preset, knobs, state, host re-selects the program", lushThenKnobs, { loadState, reselectProgram, play } },
        { "another preset, same order", vibratoThenKnobs, { loadState, reselectProgram, play } },
        { "no preset, knobs, state, host re-selects its program", moveKnobs, { loadState, reselectProgram, play } },
        { "state, values, program", lushThenKnobs, { loadState, restoreValues, reselectProgram, play } },
        { "state, program, values", lushThenKnobs, { loadState, reselectProgram, restoreValues, play } },
        { "program, values, state, playback (Ardour 7's order)", lushThenKnobs, { reselectProgram, restoreValues, loadState, play } },
        { "program, state, program again", lushThenKnobs, { reselectProgram, loadState, reselectProgram, play } },
        { "state only", lushThenKnobs, { loadState, play } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        Project saved;
        {
            RawPlugin before;
            ASSERT_TRUE (before.ready());
            sequence.edit (before);
            saved = save (before);
        }
        ASSERT_DOUBLE_EQ (saved.plain["mix"], 100.0);

        RawPlugin after;
        ASSERT_TRUE (after.ready());
        for (const auto& step : sequence.reopen)
            step (after, saved);

        for (const auto* id : ids)
            EXPECT_NEAR (after.plainValue (id), saved.plain[id], 1e-4) << id;
        const auto shown = after.controller->getParamNormalized (after.idOf ("Program")) * 4.0;
        EXPECT_EQ (juce::roundToInt (shown), saved.program) << "the host shows another program";
    }
}

TEST (ProjectRestore, ProgramChosenInTheHostIsSavedAndShownAfterReopening)
{
    RawPlugin before;
    ASSERT_TRUE (before.ready());
    before.selectProgram (2);
    const auto state = before.saveState();

    RawPlugin after;
    ASSERT_TRUE (after.ready());
    ASSERT_EQ (after.loadState (state), kResultOk);
    EXPECT_NEAR (after.controller->getParamNormalized (after.idOf ("Program")), 0.5, 1e-9);

    // A different program chosen after reopening applies as ever.
    after.selectProgram (4);
    EXPECT_NEAR (after.plainValue ("rate"), 1.4, 1e-6);
    EXPECT_NEAR (after.plainValue ("mix"), 45.0, 1e-4);
}

#endif
