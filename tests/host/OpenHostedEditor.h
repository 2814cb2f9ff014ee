#pragma once

// A host with the plug-in's editor open in a real window, as a DAW shows it: the built bundle's
// VST3 view embedded in a window of the host's own, and the X server's pointer and keyboard on it
// (XTest), and its pixels read back from the X server.
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h> // before X11's headers, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XInput.h"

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

        display = XOpenDisplay (nullptr);
        const auto peer = (::Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
        // The host's window for the view comes first, the plug-in's own inside it a moment later.
        pumpMessagesUntil ([&] { return findPluginWindow (display, peer) != 0; });
        pumpMessages (400);
        pluginWindow = findPluginWindow (display, peer);
        input = std::make_unique<XInput> (display, pluginWindow, [] (int milliseconds) { pumpMessages (milliseconds); });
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

    void click (int x, int y) { input->click (x, y); } // in the plug-in's window
    void press (KeySym key) { input->press (key); }

    // Opens the preset selector's menu and chooses the item so many places below the one shown.
    void pickPreset (int stepsDown) { input->pickPreset (stepsDown); }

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
    static bool waitUntil (Condition condition, int milliseconds = hangMilliseconds)
    {
        return pumpMessagesUntil (condition, milliseconds);
    }

    bool found = false;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    ::Display* display = nullptr;
    ::Window pluginWindow = 0;
    std::unique_ptr<XInput> input;
};
}
