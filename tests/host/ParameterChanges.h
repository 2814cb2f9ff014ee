/*
 * The host fills a ParameterChanges by calling addParameterData for each parameter and addPoint on
 * the queue it returns; process() reads the changes back through getParameterCount,
 * getParameterData and getPoint. The plug-in reports its own changes into a second instance
 * through the same add calls. StackObject supplies the shared queryInterface and reference
 * counting for both classes.
 */
#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The parameter changes a host hands to process() and receives from it: one queue of points
// per parameter. Owned by the host's stack, so reference counting is a formality.
namespace host
{
// queryInterface hands out this object only for the wrapped interface's iid or FUnknown's; any
// other iid sets the pointer to null and returns kNoInterface.
template <typename Interface>
struct StackObject : Interface
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (std::memcmp (iid, Interface::iid, sizeof (Steinberg::TUID)) == 0 || std::memcmp (iid, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    // Both counts stay at 1 and nothing is ever deleted, so the owner must keep the object alive
    // for as long as the plug-in holds a pointer to it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class ParameterQueue final : public StackObject<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParameterQueue (Steinberg::Vst::ParamID idIn) : id (idIn) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32> (points.size()); }

    // An index out of range returns kResultFalse and leaves offset and value as they were.
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        std::tie (offset, value) = points[static_cast<size_t> (index)];
        return Steinberg::kResultTrue;
    }

    // Points are appended without sorting or merging. The returned index is the new point's
    // position: a third point gets 2.
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return Steinberg::kResultTrue;
    }

    const Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

class ParameterChanges final : public StackObject<Steinberg::Vst::IParameterChanges>
{
public:
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
    }

    // An id that already has a queue gets that same queue back, so repeated calls for one
    // parameter add to a single queue. A new id is appended, with index equal to the old count.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = static_cast<Steinberg::int32> (i);
                return queues[i].get();
            }
        index = getParameterCount();
        queues.push_back (std::make_unique<ParameterQueue> (id));
        return queues.back().get();
    }

    // Holding each queue through a unique_ptr keeps its address fixed as the vector grows, so
    // queue pointers already handed out stay valid.
    std::vector<std::unique_ptr<ParameterQueue>> queues;
};
}
