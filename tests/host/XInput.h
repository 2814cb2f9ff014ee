#pragma once

// The X server's own pointer and keyboard (XTest) on the plug-in's window, as a user drives an
// open editor, whichever event loop the host runs meanwhile: its own message loop, or the Linux
// run loop it offers the plug-in.
#include "HangGuard.h"

#include <gtest/gtest.h> // before X11's headers, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>

namespace host
{
class XInput
{
public:
    using Pump = std::function<void (int milliseconds)>; // runs the host's event loop that long

    XInput (::Display* displayIn, ::Window pluginWindowIn, Pump pumpIn)
        : display (displayIn), pluginWindow (pluginWindowIn), pump (std::move (pumpIn))
    {
        ::Window child = 0;
        if (pluginWindow != 0)
            XTranslateCoordinates (display, pluginWindow, DefaultRootWindow (display), 0, 0, &originX, &originY, &child);
    }

    // Where the editor's points are in the plug-in's window: at a host's content scale of 2 the
    // editor's layout is drawn twice the size.
    void setScale (int editorScale) { scale = editorScale; }

    void click (int x, int y) // in the editor's layout
    {
        XTestFakeMotionEvent (display, -1, originX + x * scale, originY + y * scale, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pump (50);
    }

    // A press with the button held, moved by (dx, dy) in steps, and the release.
    void drag (int x, int y, int dx, int dy)
    {
        x *= scale, y *= scale, dx *= scale, dy *= scale;
        XTestFakeMotionEvent (display, -1, originX + x, originY + y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        pump (50);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
        {
            XTestFakeMotionEvent (display, -1, originX + x + dx * i / steps, originY + y + dy * i / steps, CurrentTime);
            XFlush (display);
            pump (20);
        }
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pump (50);
    }

    void press (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
        pump (50);
    }

    // Characters that need no modifier on a US layout: digits, letters in lower case, '.', '-'.
    void type (const char* text)
    {
        for (; *text != 0; ++text)
            press (*text == '.' ? XK_period : *text == '-' ? XK_minus
                                                           : (KeySym) (unsigned char) *text);
    }

    // Runs the event loop until the condition holds, for at most the given time; whether it held.
    bool waitUntil (const std::function<bool()>& condition, int milliseconds = hangMilliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 5)
        {
            if (condition())
                return true;
            pump (5);
        }
        return condition();
    }

    // Opens the preset selector's menu and chooses the item so many places below the one shown.
    // The menu is a window of its own: each step waits until it has opened or closed.
    void pickPreset (int stepsDown)
    {
        const auto closed = viewableTopLevelWindows();
        click (408 + 61, 32 + 14);
        ASSERT_TRUE (waitUntil ([&] { return viewableTopLevelWindows() > closed; })) << "the menu did not open";
        // The menu takes no keys itself: they reach it through the plug-in's window, which must have
        // the X server's keyboard focus first (the host's embedding hands it over in its own time).
        ASSERT_TRUE (waitUntil ([&] { return hasKeyboardFocus(); })) << "the plug-in's window did not get the keyboard";
        pump (500); // and the menu must be showing in the plug-in's event loop (slow builds)
        for (int i = 0; i < stepsDown; ++i)
            press (XK_Down);
        press (XK_Return);
#if ! DOD_JUCE_PATCH_LINUX_X_QUEUED_EVENTS
        // Without that fix to the framework the keys can wait in the plug-in's X queue until the
        // next event on its connection arrives; a one-pixel pointer move is one.
        if (! waitUntil ([&] { return viewableTopLevelWindows() == closed; }, 1500))
        {
            XTestFakeRelativeMotionEvent (display, 1, 0, CurrentTime);
            XFlush (display);
        }
#endif
        ASSERT_TRUE (waitUntil ([&] { return viewableTopLevelWindows() == closed; })) << "the menu did not close";
        pump (100);
    }

    // Whether the plug-in's window has the X server's keyboard focus.
    bool hasKeyboardFocus() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == pluginWindow;
    }

private:
    int viewableTopLevelWindows() const
    {
        int viewable = 0;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                ++viewable;
        }
        if (children != nullptr)
            XFree (children);
        return viewable;
    }

    ::Display* display;
    ::Window pluginWindow;
    Pump pump;
    int originX = 0, originY = 0, scale = 1;
};
}
