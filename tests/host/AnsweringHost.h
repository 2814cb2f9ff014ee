#pragma once

#include "ParameterChanges.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host
{
// How a host answers the plug-in: each way is one a real host takes.
struct HostStyle
{
    bool offersRunLoop = false; // its thread is then the plug-in's message thread (Ardour 8)
    bool queuesEdits = false;   // a reported edit goes to the processor with a later block (Ardour)
    bool readsBack = false;     // told that values changed, it sends those that differ (Ardour)
    bool echoesOutput = false;  // changes a block reports go back with the next block (harsher than
                                // Ardour, which only shows them and sends them on if they differ)
    bool arrivalOrder = false;  // delivers in the order heard; else its own values, then edits
};

// The host's side of the edit controller, answering in the way its style says. Everything it
// holds for the processor goes with the next block: its own values, the values it read back, the
// edits the plug-in reported and the changes a block reported, in the style's order; for a
// parameter with several points the processor takes the last. The plug-in may call in from its
// own message thread while the host's thread runs, hence the lock.
class AnsweringHost final : public StackObject<Steinberg::Vst::IComponentHandler>
{
public:
    // While one exists on a thread, the host is inside a call of its own into the plug-in there:
    // a call back from the plug-in on that thread is re-entry, which deadlocks a host that holds
    // a lock across its call (Ardour does), and is recorded.
    struct Call
    {
        explicit Call (const char* nameIn) : outer (current) { current = nameIn; }
        ~Call() { current = outer; }
        Call (const Call&) = delete;
        Call& operator= (const Call&) = delete;

        const char* const outer;
        static inline thread_local const char* current = nullptr;
    };

    AnsweringHost (const HostStyle& styleIn, Steinberg::Vst::IEditController& controllerIn)
        : style (styleIn), controller (controllerIn)
    {
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            controller.getParameterInfo (i, info);
            held[info.id] = controller.getParamNormalized (info.id);
        }
    }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        noteReentry ("restartComponent");
        if ((flags & Steinberg::Vst::kParamValuesChanged) == 0 || ! style.readsBack)
            return Steinberg::kResultOk;
        const std::scoped_lock lock (mutex);
        for (auto& [id, value] : held)
            if (const auto current = controller.getParamNormalized (id); ! juce::exactlyEqual (current, value))
            {
                value = current;
                dropEchoes (id);
                pending.push_back ({ id, current, From::readBack });
            }
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override
    {
        noteReentry ("beginEdit");
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override
    {
        noteReentry ("endEdit");
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        noteReentry ("performEdit");
        const std::scoped_lock lock (mutex);
        held[id] = value;
        dropEchoes (id);
        if (style.queuesEdits)
            pending.push_back ({ id, value, From::edit });
        return Steinberg::kResultOk;
    }

    // A value the host set on the controller itself; sent to the processor too unless it says not.
    void own (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, bool alsoToProcessor)
    {
        const std::scoped_lock lock (mutex);
        held[id] = value;
        dropEchoes (id);
        if (alsoToProcessor)
            pending.push_back ({ id, value, From::host });
    }

    // A restore replaces what the host had set itself and not yet sent, values it read back and
    // changes it heard from a block included: they are its own once read or shown (dropping a newer
    // one of its own while keeping an older one would deliver a value the host no longer holds).
    // Ardour does the same: a restore ends by re-reading every value from the controller and
    // sending on only those that differ, so what a block reported before it is gone. The edits
    // the plug-in reported stay queued, as in the hosts that queue them.
    void forgetOwn()
    {
        const std::scoped_lock lock (mutex);
        std::erase_if (pending, [] (const Pending& p) { return p.from != From::edit; });
    }

    // The changes a block reported: the host shows them on the controller (as a host must) and,
    // in one style, hands them back with the next block.
    void heard (ParameterChanges& fromPlugin)
    {
        std::vector<std::pair<Steinberg::Vst::ParamID, double>> shown;
        {
            const std::scoped_lock lock (mutex);
            for (const auto& queue : fromPlugin.queues)
                if (! queue->points.empty())
                {
                    const auto value = queue->points.back().second;
                    held[queue->id] = value;
                    shown.emplace_back (queue->id, value);
                    if (style.echoesOutput)
                        pending.push_back ({ queue->id, value, From::output });
                }
        }
        const Call call ("IEditController::setParamNormalized");
        for (const auto& [id, value] : shown)
            controller.setParamNormalized (id, value);
    }

    // The first call the plug-in made back from inside one of the host's own, if any.
    std::string reentry()
    {
        const std::scoped_lock lock (mutex);
        return firstReentry;
    }

    // The value the host holds for a parameter: what it shows the user.
    double shown (Steinberg::Vst::ParamID id)
    {
        const std::scoped_lock lock (mutex);
        return held[id];
    }

    bool hasPending()
    {
        const std::scoped_lock lock (mutex);
        return ! pending.empty();
    }

    std::unique_ptr<ParameterChanges> take()
    {
        const std::scoped_lock lock (mutex);
        if (! style.arrivalOrder)
            std::stable_sort (pending.begin(), pending.end(), [] (const Pending& a, const Pending& b) { return rank (a.from) < rank (b.from); });
        auto changes = std::make_unique<ParameterChanges>();
        for (const auto& p : pending)
        {
            Steinberg::int32 index = 0;
            changes->addParameterData (p.id, index)->addPoint (0, p.value, index);
        }
        pending.clear();
        return changes;
    }

private:
    enum class From
    {
        host,
        readBack,
        edit,
        output
    };
    struct Pending
    {
        Steinberg::Vst::ParamID id;
        double value;
        From from;
    };

    // An echo hands back a value the host heard and holds. Once it holds a newer one (set, read
    // back or reported as an edit), it has no older one to hand back: sending it anyway would
    // replay, say, a program the host heard before it picked another.
    void dropEchoes (Steinberg::Vst::ParamID id)
    {
        std::erase_if (pending, [id] (const Pending& p) { return p.from == From::output && p.id == id; });
    }

    void noteReentry (const char* what)
    {
        if (Call::current == nullptr)
            return;
        const std::scoped_lock lock (mutex);
        if (firstReentry.empty())
            firstReentry = std::string (what) + " from inside the host's " + Call::current;
    }

    // As Ardour orders them: its own values (what it read back is its own now), then the edits.
    static int rank (From from) { return from == From::host || from == From::readBack ? 0 : from == From::edit ? 1
                                                                                                               : 2; }

    const HostStyle style;
    Steinberg::Vst::IEditController& controller;
    std::mutex mutex;
    std::map<Steinberg::Vst::ParamID, double> held;
    std::vector<Pending> pending;
    std::string firstReentry;
};
}
