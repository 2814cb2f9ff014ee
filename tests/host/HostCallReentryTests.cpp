// A host's call into the plug-in returns before the plug-in calls the host back. Hosts may hold a
// lock of their own across such a call that their answers to the plug-in wait on: Ardour holds
// one while it changes the program, and a plug-in that said "values changed" from inside froze
// it. The host here fails every call the plug-in makes while one of the host's own is under way,
// and serves its run loop between its calls, which is where the plug-in's word to it belongs.
#include "HangGuard.h"
#include "RawEditor.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#if DOD_JUCE_PATCH_VST3_HOST_TOLD_LATER // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;

class WatchingHost final : public host::StackObject<Vst::IComponentHandler>
{
public:
    // While one exists, the host is inside a call of its own into the plug-in.
    struct Call
    {
        explicit Call (WatchingHost& hostIn) : host (hostIn) { ++host.callsUnderWay; }
        ~Call() { --host.callsUnderWay; }
        Call (const Call&) = delete;
        Call& operator= (const Call&) = delete;
        WatchingHost& host;
    };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return heard ("beginEdit"); }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return heard ("endEdit"); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        edits.emplace_back (id, value);
        return heard ("performEdit");
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        valuesChangedTold += (flags & Vst::kParamValuesChanged) != 0 ? 1 : 0;
        return heard ("restartComponent");
    }

    std::vector<std::string> reentered; // what the plug-in called inside one of the host's calls
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
    int valuesChangedTold = 0;

private:
    tresult heard (const char* what)
    {
        if (callsUnderWay > 0)
            reentered.emplace_back (what);
        return kResultOk;
    }

    int callsUnderWay = 0;
};

enum class LoopOffered
{
    inHostContext, // Ardour 8: to the whole plug-in
    inEditorFrame  // Ardour 7: to an open editor's view only
};

enum class PickedIn
{
    hostProgramList, // the host sets the controller's Program parameter
    editorSelector   // the user picks in the plug-in's own selector
};

struct Case
{
    const char* name;
    LoopOffered loop;
    PickedIn pick;
};
}

TEST (HostCallReentry, ProgramPicksCallTheHostOnlyBetweenItsCalls)
{
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (scripts/test.sh starts Xvfb)";
    const Case cases[] = {
        { "host's list, run loop in the host context", LoopOffered::inHostContext, PickedIn::hostProgramList },
        { "host's list, run loop through the editor's frame", LoopOffered::inEditorFrame, PickedIn::hostProgramList },
        { "plug-in's selector, run loop in the host context", LoopOffered::inHostContext, PickedIn::editorSelector },
        { "plug-in's selector, run loop through the editor's frame", LoopOffered::inEditorFrame, PickedIn::editorSelector },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host::RunLoop loop;
        host::HostContext context (c.loop == LoopOffered::inHostContext ? &loop : nullptr);
        host::RawPlugin plugin (&context);
        ASSERT_TRUE (plugin.ready());
        WatchingHost watching;
        plugin.controller->setComponentHandler (&watching);
        {
            host::RawEditor editor (*plugin.controller, loop);
            ASSERT_TRUE (editor.open());

            if (c.pick == PickedIn::hostProgramList)
            {
                const WatchingHost::Call call (watching);
                plugin.selectProgram (1); // "Lush"
            }
            else
            {
                editor.input().pickPreset (1);
            }
            // The host must still hear of it: told that values changed (a host that is not
            // processing, half a second later), or given the user's edits.
            const auto heard = [&] {
                if (c.pick == PickedIn::hostProgramList)
                    return watching.valuesChangedTold >= 1;
                const auto programEdit = std::pair<Vst::ParamID, Vst::ParamValue> (plugin.idOf ("Program"), 0.25);
                return std::find (watching.edits.begin(), watching.edits.end(), programEdit) != watching.edits.end();
            };
            EXPECT_TRUE (loop.serveUntil (heard, std::chrono::milliseconds (hangMilliseconds))) << "the host never heard of the program";
        }
        loop.serveFor (std::chrono::milliseconds (100));

        EXPECT_TRUE (watching.reentered.empty()) << "called back inside the host's call: " << testing::PrintToString (watching.reentered);
        EXPECT_FLOAT_EQ (plugin.plainValue ("rate"), 0.9f) << "the program was not applied";
        EXPECT_DOUBLE_EQ (plugin.controller->getParamNormalized (plugin.idOf ("Program")), 0.25);

        plugin.controller->setComponentHandler (nullptr);
    }
}

#endif
