// The run loop a Linux host lends the plug-in: whatever the plug-in registers there is gone once
// it is done with it. A descriptor left registered is called back after the module has been
// unloaded, and the host crashes, as the VST3 SDK's editorhost did when its window closed: its
// loop removes one registration per unregisterEventHandler call.
#include "RawEditor.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#if DOD_JUCE_PATCH_VST3_RUN_LOOP_UNREGISTERS_ALL // the fix these need: patches/juce/README.md

TEST (HostRunLoop, NothingStaysRegisteredOnceTheEditorOrThePluginIsGone)
{
    using Unregisters = host::RunLoop::Unregisters;
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (the display, or the Xvfb the program starts without one)";
    const struct
    {
        const char* name;
        Unregisters loop;
        bool inHostContext; // Ardour 8 offers its loop to the whole plug-in; the SDK's editorhost and Ardour 7 to the view
    } cases[] = {
        { "one registration per call (the SDK's editorhost), offered to the view", Unregisters::onePerCall, false },
        { "one registration per call, offered to the whole plug-in", Unregisters::onePerCall, true },
        { "every descriptor per call (Ardour), offered to the view", Unregisters::everyDescriptor, false },
        { "every descriptor per call, offered to the whole plug-in", Unregisters::everyDescriptor, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host::RunLoop loop (c.loop);
        {
            host::HostContext context (c.inHostContext ? &loop : nullptr);
            host::RawPlugin plugin (&context);
            ASSERT_TRUE (plugin.ready());
            for (int opening = 0; opening < 2; ++opening) // the second finds what the first left
            {
                SCOPED_TRACE (testing::Message() << "editor opened " << opening + 1 << " times");
                {
                    host::RawEditor editor (*plugin.controller, loop, ! c.inHostContext);
                    ASSERT_TRUE (editor.open());
                    EXPECT_GT (loop.registeredDescriptors(), 0u) << "the plug-in did not use the host's loop";
                }
                if (! c.inHostContext)
                    EXPECT_EQ (loop.registeredDescriptors(), 0u) << "left registered after the editor closed";
            }
        }
        EXPECT_TRUE (loop.empty()) << loop.registeredDescriptors() << " descriptors left registered after the module was unloaded";
    }
}

#endif
