// What a host reads back from the edit controller when the plug-in tells it that its values
// changed, with the component and controller created from the bundle's factory and connected.
#include "RawPlugin.h"

#include <gtest/gtest.h>

#if DOD_JUCE_PATCH_VST3_CONTROLLER_SHOWS_PROCESSOR_VALUES // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;

using host::RawPlugin;
using host::stateTitles;
using host::toJuce;

// A host's side of the controller, doing what Ardour does when the plug-in says its values
// changed: it reads every value back from the controller (and would send those it finds
// different to the processor).
class ValueReadingHost final : public Vst::IComponentHandler
{
public:
    explicit ValueReadingHost (RawPlugin& pluginToRead) : plugin (pluginToRead) {}

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0 && ! told.wait (0))
        {
            for (const auto* title : stateTitles)
            {
                const auto id = plugin.idOf (title);
                Vst::String128 text {};
                plugin.controller->getParamStringByValue (id, plugin.controller->getParamNormalized (id), text);
                valuesRead.add (toJuce (text));
            }
            told.signal();
        }
        return kResultOk;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // lives on the test's stack
    uint32 PLUGIN_API release() override { return 1; }

    RawPlugin& plugin;
    juce::WaitableEvent told { true };
    juce::StringArray valuesRead;
};
}

// A host that selects a program from a thread of its own, as Ardour does, is then told that the
// values changed; what it reads back must be the program's, or it puts the old values back.
TEST (HostReadback, HostToldOfAProgramsValuesReadsThemFromTheController)
{
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());
    ValueReadingHost host (plugin);
    ASSERT_EQ (plugin.controller->setComponentHandler (&host), kResultOk);
    const juce::ScopeGuard detach { [&] { plugin.controller->setComponentHandler (nullptr); } };

    plugin.selectProgram (1); // Lush, from this thread: not the plug-in's message thread

    ASSERT_TRUE (host.told.wait (5000)) << "the host was never told that the values changed";
    EXPECT_EQ (host.valuesRead.joinIntoString ("|"), "0.90 Hz|6.0 ms|15%|55%");
}

#endif
