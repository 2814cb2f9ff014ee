#pragma once

// A host with the plug-in's editor open in a real window, as a DAW shows it: the built bundle's
// VST3 view embedded in a window of the host's own, and the X server's pointer and keyboard on it
// (XTest), and its pixels read back from the X server.
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h> // before X11's headers, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace host
{
// The deepest viewable 640 x 400 window under window: the plug-in's own.
inline ::Window findPluginWindow (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes {};
        const auto inner = findPluginWindow (display, children[i]);
        if (inner != 0)
            found = inner;
        else if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable && attributes.width == 640 && attributes.height == 400)
            found = children[i];
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// A host with the plug-in's editor open in a real window, and a pointer and keyboard on it.
class OpenHostedEditor
{
public:
    explicit OpenHostedEditor (juce::AudioPluginInstance& instance)
    {
        editor.reset (instance.createEditorIfNeeded());
        window = std::make_unique<juce::DocumentWindow> ("DOD OVADOD", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        pumpMessages (400);

        display = XOpenDisplay (nullptr);
        const auto peer = (::Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
        pluginWindow = findPluginWindow (display, peer);
        ::Window child = 0;
        if (pluginWindow != 0)
            XTranslateCoordinates (display, pluginWindow, DefaultRootWindow (display), 0, 0, &origin.x, &origin.y, &child);
        found = pluginWindow != 0;
    }

    ~OpenHostedEditor()
    {
        XCloseDisplay (display);
        // Closed between two rounds of the event loop: the framework's VST3 hosting may still
        // call into a view deleted during the round it is dispatching.
        window->clearContentComponent();
        window.reset();
        editor.reset();
        pumpMessages (100);
    }

    void click (int x, int y) // in the plug-in's window
    {
        XTestFakeMotionEvent (display, -1, origin.x + x, origin.y + y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pumpMessages (50);
    }

    void press (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
        pumpMessages (50);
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
        pumpMessages (500); // and the menu must be showing in the plug-in's event loop (slow builds)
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
        pumpMessages (100);
    }

    // What the X server shows in the plug-in's window, pixel by pixel (empty if it cannot tell).
    std::vector<std::uint32_t> pixels() const
    {
        XWindowAttributes attributes {};
        if (pluginWindow == 0 || XGetWindowAttributes (display, pluginWindow, &attributes) == 0)
            return {};
        auto* image = XGetImage (display, pluginWindow, 0, 0, (unsigned int) attributes.width,
                                 (unsigned int) attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        std::vector<std::uint32_t> result;
        result.reserve ((size_t) (attributes.width * attributes.height));
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                result.push_back ((std::uint32_t) XGetPixel (image, x, y));
        XDestroyImage (image);
        return result;
    }

    template <typename Condition>
    static bool waitUntil (Condition condition, int milliseconds = 5000)
    {
        return pumpMessagesUntil (condition, milliseconds);
    }

    bool found = false;

private:
    bool hasKeyboardFocus() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == pluginWindow;
    }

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

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    ::Display* display = nullptr;
    ::Window pluginWindow = 0;
    juce::Point<int> origin;
};
}
