// Input to a window of the plug-in's build on Linux. Xlib reads every event that has arrived
// whenever it reads from the X connection, for a reply too; an event read that way no longer
// makes the connection readable, and the event loop watches nothing else. It must still be
// handled at once, not when the next, unrelated event arrives.
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h> // before X11's headers, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

#if DOD_JUCE_PATCH_LINUX_X_QUEUED_EVENTS // the fix these need: patches/juce/README.md

namespace
{
struct CountedClicks : juce::Component
{
    int clicks = 0;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
};
}

TEST (WindowInput, AnEventReadWhileWaitingForAReplyIsHandledAtOnce)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";
    auto* pointer = XOpenDisplay (nullptr); // the user's hand: a connection of its own
    ASSERT_NE (pointer, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (pointer, &eventBase, &errorBase, &major, &minor));

    CountedClicks content;
    content.setBounds (100, 100, 120, 80);
    content.setOpaque (true);
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setVisible (true);
    const auto window = (::Window) (juce::pointer_sized_uint) content.getPeer()->getNativeHandle();
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (pointer, window, &attributes) != 0 && attributes.map_state == IsViewable;
    })) << "the window was never shown";
    pumpMessages (100); // exposed and painted

    // A first click shows the window takes clicks at all.
    const auto centre = content.getScreenBounds().getCentre();
    XTestFakeMotionEvent (pointer, -1, centre.x, centre.y, CurrentTime);
    XTestFakeButtonEvent (pointer, 1, True, CurrentTime);
    XTestFakeButtonEvent (pointer, 1, False, CurrentTime);
    XSync (pointer, False);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return content.clicks >= 1; })) << "the window took no click";
    pumpMessages (200);

    // The next click reaches the window's connection while the message loop is busy elsewhere,
    // and the framework then asks the X server something (where the pointer is), which reads it.
    XTestFakeButtonEvent (pointer, 1, True, CurrentTime);
    XTestFakeButtonEvent (pointer, 1, False, CurrentTime);
    XSync (pointer, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    [[maybe_unused]] const auto whereNow = juce::Desktop::getMousePosition();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return content.clicks >= 2; })) << "the click waited for the next X event";

    content.removeFromDesktop();
    XCloseDisplay (pointer);
}

#endif
