// A project reopened as hosts reopen it: the saved component state handed back to a new
// instance, with the host re-selecting the program it saved and restoring the parameter values
// it saved, in the orders real hosts use, and with the host's thread as the plug-in's message
// thread or not. Whatever the order, the plug-in sounds as it was saved.
#include "AnsweringHost.h"
#include "HangGuard.h"
#include "HostContext.h"
#include "HostFixture.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

// The fixes these need: patches/juce/README.md.
#if DOD_JUCE_PATCH_VST3_RESTORE_DROPS_STALE_CHANGES && DOD_JUCE_PATCH_VST3_HOST_PROGRAM_NOT_ECHOED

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

// The reopened instance inside a host that answers the plug-in as Ardour does: it queues the
// edits the plug-in reports for the next block, after its own values; told that values changed,
// it reads them back and sends those that differ. Harsher than Ardour, it also hands the changes
// a block reports back with the next block. A host that offers a run loop in its context calls in
// on the plug-in's message thread, as Ardour 8 does; one that offers none calls in from a thread
// of its own while the plug-in runs its own message thread, as Ardour 7 does.
struct Reopened
{
    explicit Reopened (bool offersRunLoop)
        : context (offersRunLoop ? &loop : nullptr), plugin (&context),
          host ({ .offersRunLoop = offersRunLoop, .queuesEdits = true, .readsBack = true, .echoesOutput = true }, *plugin.controller)
    {
        plugin.controller->setComponentHandler (&host);
    }
    ~Reopened() { plugin.controller->setComponentHandler (nullptr); }

    host::RunLoop loop;
    host::HostContext context;
    RawPlugin plugin;
    host::AnsweringHost host;
};

using Step = std::function<void (Reopened&, const Project&)>;

const Step loadState = [] (Reopened& r, const Project& saved) { ASSERT_EQ (r.plugin.loadState (saved.state), kResultOk); };
const Step reselectProgram = [] (Reopened& r, const Project& saved) { r.plugin.selectProgram (saved.program); };
// The host's saved values: shown on the controller and sent to the processor.
const Step restoreValues = [] (Reopened& r, const Project& saved) {
    for (const auto& [id, value] : saved.values)
    {
        r.plugin.controller->setParamNormalized (id, value);
        r.host.own (id, value, true);
    }
};

// Playback as Ardour runs it: what the host holds for the processor goes with the first block,
// and what each block reports goes back with the next.
const Step play = [] (Reopened& r, const Project&) {
    r.loop.serveOnce();
    r.plugin.startProcessing (48000.0, 512);
    for (int block = 0; block < 4; ++block)
    {
        auto fromHost = r.host.take();
        std::vector<std::vector<float>> in (2, std::vector<float> (512, 0.0f)), out = in;
        host::ParameterChanges fromPlugin;
        ASSERT_EQ (r.plugin.process (in, out, fromHost.get(), &fromPlugin), kResultOk);
        r.host.heard (fromPlugin);
        r.loop.serveOnce();
    }
    r.plugin.stopProcessing();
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
        { "program, values, state, playback (Ardour's order)", lushThenKnobs, { reselectProgram, restoreValues, loadState, play } },
        { "program, state, playback", lushThenKnobs, { reselectProgram, loadState, play } },
        { "program, state, program again", lushThenKnobs, { reselectProgram, loadState, reselectProgram, play } },
        { "state only", lushThenKnobs, { loadState, play } },
    };

    for (const bool offersRunLoop : { false, true })
        for (const auto& sequence : sequences)
        {
            SCOPED_TRACE (juce::String (sequence.name) + (offersRunLoop ? ", host offers a run loop" : ", no run loop"));
            Project saved;
            {
                RawPlugin before;
                ASSERT_TRUE (before.ready());
                sequence.edit (before);
                saved = save (before);
            }
            ASSERT_DOUBLE_EQ (saved.plain["mix"], 100.0);

            Reopened after (offersRunLoop);
            ASSERT_TRUE (after.plugin.ready());
            for (const auto& step : sequence.reopen)
                step (after, saved);

            for (const auto* id : ids)
                EXPECT_NEAR (after.plugin.plainValue (id), saved.plain[id], 1e-4) << id;
            const auto shown = after.plugin.controller->getParamNormalized (after.plugin.idOf ("Program")) * 4.0;
            EXPECT_EQ (juce::roundToInt (shown), saved.program) << "the host shows another program";
        }
}

TEST (ProjectRestore, ProgramChosenInTheHostIsSavedAndShownAfterReopening)
{
    RawPlugin before;
    ASSERT_TRUE (before.ready());
    before.selectProgram (2);
    Project saved;
    saved.state = before.saveState();

    for (const bool offersRunLoop : { false, true })
    {
        SCOPED_TRACE (offersRunLoop ? "host offers a run loop" : "no run loop");
        Reopened after (offersRunLoop);
        ASSERT_TRUE (after.plugin.ready());
        loadState (after, saved);
        EXPECT_NEAR (after.plugin.controller->getParamNormalized (after.plugin.idOf ("Program")), 0.5, 1e-9);

        // A different program chosen once the project plays applies as ever, and the host learns
        // its values (without a run loop, from the plug-in's own message thread a moment later).
        play (after, saved);
        after.plugin.selectProgram (4);
        const auto mix = after.plugin.idOf ("Mix");
        const auto deadline = juce::Time::getMillisecondCounter() + hangMilliseconds;
        while (std::abs (after.host.shown (mix) - 0.45) > 1e-6 && juce::Time::getMillisecondCounter() < deadline)
            after.loop.serveFor (std::chrono::milliseconds (5));
        play (after, saved);
        EXPECT_NEAR (after.plugin.plainValue ("rate"), 1.4, 1e-6);
        EXPECT_NEAR (after.plugin.plainValue ("mix"), 45.0, 1e-4);
        EXPECT_NEAR (after.host.shown (mix), 0.45, 1e-6) << "the host shows another mix";
    }
}

#endif
