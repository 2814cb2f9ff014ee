// The plug-in's editor as a host opens it: through the built bundle's VST3 view, in a real
// window on a real X server, while the audio thread keeps processing.
#include "AudioThread.h"
#include "HostFixture.h"
#include "MessagePump.h"
#include "OpenHostedEditor.h"
#include "SavedState.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// The viewable X windows of 640 x 400 under window, at any depth: the plug-in's own window
// and the host-side container that embeds it.
int viewableEditorSizedWindows (::Display* display, ::Window window)
{
    int found = 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable && attributes.width == 640 && attributes.height == 400)
            ++found;
        found += viewableEditorSizedWindows (display, children[i]);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
}

TEST (HostedEditor, OpensInAWindowAndClosesRepeatedlyWhileAudioRuns)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";

    auto instance = host::instantiate (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto before = stateOf (*instance);

    {
        AudioThread audio (*instance, { .pause = std::chrono::milliseconds (2) });

        for (int round = 0; round < 6; ++round)
        {
            SCOPED_TRACE (round);
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);

            auto window = std::make_unique<juce::DocumentWindow> ("DOD OVADOD", juce::Colours::black, 0, true);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editor.get(), true);
            window->setVisible (true);
            pumpMessages (400);

            EXPECT_TRUE (window->isOnDesktop());
            EXPECT_TRUE (editor->isShowing());
            EXPECT_EQ (editor->getWidth(), 640);
            EXPECT_EQ (editor->getHeight(), 400);
            EXPECT_EQ (instance->getActiveEditor(), editor.get());

            auto* display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr);
            const auto peerWindow = (::Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return viewableEditorSizedWindows (display, peerWindow) >= 2; }))
                << "the plug-in's view is not embedded";
            XCloseDisplay (display);

            // Closed between two rounds of the event loop, never from inside one: the framework's
            // VST3 hosting may still call into a view deleted during the round it is dispatching.
            window->clearContentComponent();
            window.reset();
            editor.reset();
            EXPECT_EQ (instance->getActiveEditor(), nullptr);
            pumpMessages (100);
        }

        EXPECT_GT (audio.blocks(), 0);
    }

    instance->releaseResources();
    EXPECT_EQ (stateOf (*instance), before);
}

// An open editor that has shown no change for a while (its window's refresh at rest, the window's
// back buffer given back) draws nothing meanwhile, and still draws a change from the host. (How
// soon is measured by benchmarks/OpenEditorBenchmark.cpp.)
TEST (HostedEditor, IdleEditorStillDrawsAHostsChange)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";

    auto instance = host::instantiate (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    host::OpenHostedEditor editor (*instance);
    ASSERT_TRUE (editor.found) << "the plug-in's view is not embedded";

    pumpMessages (3500);
    const auto idle = editor.pixels();
    ASSERT_FALSE (idle.empty());
    pumpMessages (300);
    EXPECT_EQ (editor.pixels(), idle) << "the editor changed on screen with nothing to show";

    host::parameterNamed (*instance, "Mix").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (host::OpenHostedEditor::waitUntil ([&] { return editor.pixels() != idle; }))
        << "the Mix knob did not move on screen";
}
