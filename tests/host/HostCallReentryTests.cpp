// A host's call into the plug-in returns before the plug-in calls the host back. Hosts may hold a
// lock of their own across such a call that their answers to the plug-in wait on: Ardour holds
// one while it changes the program or loads a preset, and a plug-in that said "values changed"
// from inside froze it. The host here records every call the plug-in makes while one of the
// host's own is under way, on any thread, and serves its run loop between its calls, which is
// where the plug-in's word to it belongs.
#include "HangGuard.h"
#include "RawEditor.h"
#include "RawPlugin.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if DOD_JUCE_PATCH_VST3_HOST_TOLD_LATER // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;

class WatchingHost final : public Vst::IComponentHandler, public Vst::IComponentHandler2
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
        {
            const std::scoped_lock lock (mutex);
            edits.emplace_back (id, value);
        }
        return heard ("performEdit");
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        valuesChangedTold += (flags & Vst::kParamValuesChanged) != 0 ? 1 : 0;
        return heard ("restartComponent");
    }
    tresult PLUGIN_API setDirty (TBool) override { return heard ("setDirty"); }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return heard ("requestOpenEditor"); }
    tresult PLUGIN_API startGroupEdit() override { return heard ("startGroupEdit"); }
    tresult PLUGIN_API finishGroupEdit() override { return heard ("finishGroupEdit"); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<Vst::IComponentHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
            *object = static_cast<Vst::IComponentHandler2*> (this);
        else
            *object = nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // lives on the test's stack
    uint32 PLUGIN_API release() override { return 1; }

    // What the plug-in called inside one of the host's calls, with the thread it called from.
    std::vector<std::string> reentered() const
    {
        const std::scoped_lock lock (mutex);
        return reenteredCalls;
    }

    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
    std::atomic<int> valuesChangedTold { 0 };

private:
    tresult heard (const char* what)
    {
        if (callsUnderWay > 0)
        {
            const std::scoped_lock lock (mutex);
            reenteredCalls.push_back (std::string (what) + (std::this_thread::get_id() == hostThread ? "" : " (from another thread)"));
        }
        return kResultOk;
    }

    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<int> callsUnderWay { 0 };
    mutable std::mutex mutex;
    std::vector<std::string> reenteredCalls;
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

        EXPECT_TRUE (watching.reentered().empty()) << "called back inside the host's call: " << testing::PrintToString (watching.reentered());
        EXPECT_FLOAT_EQ (plugin.plainValue ("rate"), 0.9f) << "the program was not applied";
        EXPECT_DOUBLE_EQ (plugin.controller->getParamNormalized (plugin.idOf ("Program")), 0.25);

        plugin.controller->setComponentHandler (nullptr);
    }
}

    #if DOD_JUCE_PATCH_VST3_UNNESTED_HOST_CALLS // the fix the table needs beyond program picks

namespace
{
enum class Loop
{
    inHostContext,      // Ardour 8: to the whole plug-in
    throughEditorFrame, // Ardour 7: to an open editor's view only
    notOffered          // the plug-in runs a message thread of its own
};

const char* describe (Loop loop)
{
    switch (loop)
    {
        case Loop::inHostContext: return "run loop in the host context";
        case Loop::throughEditorFrame: return "run loop through the editor's frame";
        case Loop::notOffered: return "no run loop";
    }
    return "";
}

// One plug-in instance in a host that offers its run loop as the row says. Through the editor's
// frame, an editor is open for every call but those that make or attach the view: the loop
// reaches the plug-in only that way.
struct Instance
{
    explicit Instance (Loop loopIn) : loop (loopIn), context (loop == Loop::inHostContext ? &runLoop : nullptr) {}

    ~Instance()
    {
        editor.reset();
        if (plugin.has_value())
        {
            if (active)
                plugin->component->setActive (false);
            plugin->controller->setComponentHandler (nullptr);
        }
        plugin.reset();
        neighbourEditor.reset();
        neighbour.reset();
        runLoop.serveFor (std::chrono::milliseconds (50));
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    void create (bool withHandler = true)
    {
        plugin.emplace (&context);
        ASSERT_TRUE (plugin->ready());
        if (withHandler)
            plugin->controller->setComponentHandler (&watching);
    }

    void openEditor (bool settle = true)
    {
        editor.emplace (*plugin->controller, runLoop, loop == Loop::throughEditorFrame, settle);
        ASSERT_TRUE (editor->open());
    }

    // What a host does before the call: an instance, with its editor open when only the editor's
    // frame offers the run loop.
    void prepare()
    {
        create();
        if (loop == Loop::throughEditorFrame)
            openEditor();
    }

    // A state of other values than the instance has: a program's, saved, then another program.
    std::vector<char> otherState()
    {
        plugin->selectProgram (2);
        const auto state = plugin->saveState();
        savedRate = plugin->controller->getParamNormalized (plugin->idOf ("Rate"));
        plugin->selectProgram (1);
        return state;
    }

    void setUp()
    {
        plugin->arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        plugin->processor->setupProcessing (setup);
    }

    // The plug-in's message thread runs: a host that is not processing hears of a program it
    // chose half a second later.
    void serve (std::chrono::milliseconds span) { runLoop.serveFor (span); }

    // Serves until the host was told that values changed after it had been told so `before`
    // times, or until that would be a hang.
    bool toldOfValuesAfter (int before)
    {
        for (int waited = 0; watching.valuesChangedTold.load() <= before && waited < hangMilliseconds; waited += 20)
            serve (std::chrono::milliseconds (20));
        return watching.valuesChangedTold.load() > before;
    }

    const Loop loop;
    host::RunLoop runLoop;
    host::HostContext context;
    WatchingHost watching; // outlives the plug-in, which may still call it
    std::optional<host::RawPlugin> neighbour;
    std::optional<host::RawEditor> neighbourEditor;
    std::optional<host::RawPlugin> plugin;
    std::optional<host::RawEditor> editor;
    Steinberg::Vst::ParamValue savedRate = -1.0;
    std::vector<char> state;
    bool active = false;
};

// What the host must hear once its call has returned.
enum class Hears
{
    nothingInParticular,
    valuesChanged // restartComponent (kParamValuesChanged), and the controller shows the values
};

struct HostCall
{
    const char* name;
    void (*before) (Instance&); // what the host did first, outside the watched call
    void (*call) (Instance&);   // the host's call, watched
    Hears hears;
};

tresult setStateFrom (Instance& instance, const std::vector<char>& bytes, bool component)
{
    MemoryStream stream (const_cast<char*> (bytes.data()), static_cast<TSize> (bytes.size()));
    return component ? instance.plugin->component->setState (&stream) : instance.plugin->controller->setComponentState (&stream);
}

const HostCall hostCalls[] = {
    { "IComponent::initialize (and the controller's, connected)",
      [] (Instance& i) {
          // Through the editor's frame, the loop reaches the plug-in by another instance's editor.
          if (i.loop == Loop::throughEditorFrame)
          {
              i.neighbour.emplace (&i.context);
              i.neighbourEditor.emplace (*i.neighbour->controller, i.runLoop);
          }
      },
      [] (Instance& i) { i.create(); }, Hears::nothingInParticular },
    { "IComponent::setActive", [] (Instance& i) { i.prepare(); i.setUp(); },
      [] (Instance& i) {
          i.plugin->component->setActive (true);
          i.plugin->component->setActive (false);
      },
      Hears::nothingInParticular },
    { "IComponent::setState",
      [] (Instance& i) {
          i.prepare();
          i.state = i.otherState();
      },
      [] (Instance& i) { setStateFrom (i, i.state, true); }, Hears::nothingInParticular },
    { "IComponent::setIoMode", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) { i.plugin->component->setIoMode (Vst::kAdvanced); }, Hears::nothingInParticular },
    { "IComponent::activateBus", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) {
          i.plugin->component->activateBus (Vst::kAudio, Vst::kInput, 0, false);
          i.plugin->component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
          i.plugin->component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
      },
      Hears::nothingInParticular },
    { "IAudioProcessor::setupProcessing", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) {
          Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 256, 44100.0 };
          i.plugin->processor->setupProcessing (setup);
      },
      Hears::nothingInParticular },
    { "IAudioProcessor::setBusArrangements", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) {
          i.plugin->arrange (Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono);
          i.plugin->arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
      },
      Hears::nothingInParticular },
    { "IAudioProcessor::setProcessing",
      [] (Instance& i) {
          i.prepare();
          i.setUp();
          i.plugin->component->setActive (true);
          i.active = true;
      },
      [] (Instance& i) {
          i.plugin->processor->setProcessing (true);
          i.plugin->processor->setProcessing (false);
      },
      Hears::nothingInParticular },
    { "IEditController::setComponentState (a preset or project loaded)",
      [] (Instance& i) {
          i.prepare();
          i.state = i.otherState();
          setStateFrom (i, i.state, true);
      },
      [] (Instance& i) { setStateFrom (i, i.state, false); }, Hears::valuesChanged },
    { "IEditController::setState", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) {
          MemoryStream stream;
          i.plugin->controller->getState (&stream);
          stream.seek (0, IBStream::kIBSeekSet, nullptr);
          i.plugin->controller->setState (&stream);
      },
      Hears::nothingInParticular },
    { "IEditController::setParamNormalized (a value)", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) { i.plugin->controller->setParamNormalized (i.plugin->idOf ("Rate"), 0.7); }, Hears::nothingInParticular },
    { "IEditController::setParamNormalized (the program)", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) { i.plugin->selectProgram (1); }, Hears::valuesChanged },
    { "IEditController::setComponentHandler",
      [] (Instance& i) {
          i.create (false);
          if (i.loop == Loop::throughEditorFrame)
              i.openEditor();
      },
      [] (Instance& i) { i.plugin->controller->setComponentHandler (&i.watching); }, Hears::nothingInParticular },
    { "IUnitInfo (every call)", [] (Instance& i) { i.prepare(); },
      [] (Instance& i) {
          FUnknownPtr<Vst::IUnitInfo> units (i.plugin->controller);
          ASSERT_TRUE (units);
          Vst::UnitInfo unit {};
          Vst::ProgramListInfo list {};
          Vst::String128 text {};
          Vst::UnitID byBus = 0;
          units->getUnitCount();
          units->getUnitInfo (0, unit);
          units->getProgramListCount();
          units->getProgramListInfo (0, list);
          units->getProgramName (list.id, 1, text);
          units->getProgramInfo (list.id, 1, "Style", text);
          units->hasProgramPitchNames (list.id, 1);
          units->getProgramPitchName (list.id, 1, 60, text);
          units->getSelectedUnit();
          units->selectUnit (Vst::kRootUnitId);
          units->getUnitByBus (Vst::kAudio, Vst::kInput, 0, 0, byBus);
          units->setUnitProgramData (list.id, 1, nullptr);
      },
      Hears::nothingInParticular },
    { "IPlugView::attached", [] (Instance& i) { i.create(); }, [] (Instance& i) { i.openEditor (false); }, Hears::nothingInParticular },
    { "IPlugView::removed",
      [] (Instance& i) {
          i.create();
          i.openEditor();
      },
      [] (Instance& i) { i.editor->close(); }, Hears::nothingInParticular },
    { "IPlugView::onSize",
      [] (Instance& i) {
          i.create();
          i.openEditor();
      },
      [] (Instance& i) {
          const auto size = i.editor->reportedSize();
          ViewRect rect { 0, 0, size.width + 40, size.height + 20 };
          i.editor->plugView()->onSize (&rect);
      },
      Hears::nothingInParticular },
    { "IPlugViewContentScaleSupport::setContentScaleFactor",
      [] (Instance& i) {
          i.create();
          i.openEditor();
      },
      [] (Instance& i) {
          FUnknownPtr<IPlugViewContentScaleSupport> scale (i.editor->plugView());
          ASSERT_TRUE (scale);
          scale->setContentScaleFactor (1.5f);
          scale->setContentScaleFactor (1.0f);
      },
      Hears::nothingInParticular },
};
}

TEST (HostCallReentry, NoHostCallIsCalledBackFromInside)
{
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (scripts/test.sh starts Xvfb)";
    for (const auto& hostCall : hostCalls)
        for (const auto loop : { Loop::inHostContext, Loop::throughEditorFrame, Loop::notOffered })
        {
            SCOPED_TRACE (std::string (hostCall.name) + ", " + describe (loop));
            Instance instance (loop);
            hostCall.before (instance);
            if (testing::Test::HasFatalFailure())
                return;
            // What the host's earlier calls set off is done: a program picked, an editor opened.
            instance.serve (std::chrono::milliseconds (600));
            const auto toldBefore = instance.watching.valuesChangedTold.load();
            {
                const WatchingHost::Call call (instance.watching);
                hostCall.call (instance);
            }
            if (testing::Test::HasFatalFailure())
                return;

            EXPECT_TRUE (instance.watching.reentered().empty())
                << "called back inside the host's call: " << testing::PrintToString (instance.watching.reentered());
            if (hostCall.hears == Hears::valuesChanged)
            {
                EXPECT_TRUE (instance.toldOfValuesAfter (toldBefore)) << "the host was never told that the values changed";
                if (instance.savedRate >= 0.0)
                    EXPECT_DOUBLE_EQ (instance.plugin->controller->getParamNormalized (instance.plugin->idOf ("Rate")), instance.savedRate)
                        << "the controller does not show the restored values";
            }
        }
}

    #endif

#endif
