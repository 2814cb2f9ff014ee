#pragma once

#include "HostContext.h"

#include <juce_audio_processors/juce_audio_processors.h> // before X11's headers, whose macros clash with its names

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h> // before X11's headers too

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XInput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

// The plug-in's view as a Linux host embeds it through the raw VST3 interfaces: a window of the
// host's own on a real X server, the view attached into it, and a frame that grants every resize
// the view asks for by resizing that window. The host serves its run loop on this thread.
//
// Like any GUI host, the test program has its X error handler in place first (hostDesktopReady):
// a plug-in's framework installs none of its own, and Xlib's default ends the process on an error
// as harmless as a window property a window manager would have defined.
namespace host
{
struct Size
{
    int width = 0, height = 0;
    bool operator== (const Size&) const = default;
};

inline std::ostream& operator<< (std::ostream& out, const Size& size)
{
    return out << size.width << 'x' << size.height;
}

// A picture read back from the X server: one 0xRRGGBB value per pixel, row by row.
struct Picture
{
    Size size;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at (int x, int y) const { return pixels[(size_t) (y * size.width + x)]; }
};

class PlugFrame final : public Steinberg::IPlugFrame
{
public:
    PlugFrame (::Display* displayIn, ::Window windowIn, RunLoop* offeredLoop)
        : display (displayIn), window (windowIn), loop (offeredLoop) {}

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* size) override
    {
        requested.push_back ({ size->getWidth(), size->getHeight() });
        XResizeWindow (display, window, (unsigned int) size->getWidth(), (unsigned int) size->getHeight());
        XSync (display, False);
        view->onSize (size);
        return Steinberg::kResultTrue;
    }

    // Ardour 7 offers its run loop here, to the view only.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (loop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (loop);
        else
            *object = nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // lives in the editor below
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<Size> requested; // every size the view asked for, in order

private:
    ::Display* display;
    ::Window window;
    RunLoop* loop;
};

// The host's own desktop, X error handling included; false without an X server.
inline bool hostDesktopReady()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class RawEditor
{
public:
    // The frame offers the host's run loop to the view, as Ardour 7 does, unless told not to: the
    // plug-in then runs its own message thread, unless the host context offered the loop already.
    // The host serves its loop once the view is attached, unless told not to.
    RawEditor (Steinberg::Vst::IEditController& controller, RunLoop& hostLoop, bool frameOffersRunLoop = true,
               bool settleOnceAttached = true)
        : loop (hostLoop), display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        view = controller.createView (Steinberg::Vst::ViewType::kEditor);
        if (view == nullptr)
            return;
        const auto size = reportedSize();
        // The pointer goes to the far corner of the screen, where no editor reaches: a control
        // under it would be drawn hovered, and differently whenever the editor is resized.
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, DisplayWidth (display, DefaultScreen (display)) - 1,
                      DisplayHeight (display, DefaultScreen (display)) - 1);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned int) std::max (size.width, 1),
                                      (unsigned int) std::max (size.height, 1), 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        frame = std::make_unique<PlugFrame> (display, window, frameOffersRunLoop ? &loop : nullptr);
        view->setFrame (frame.get());
        attached = view->attached (reinterpret_cast<void*> (window), Steinberg::kPlatformTypeX11EmbedWindowID) == Steinberg::kResultOk;
        if (settleOnceAttached)
            settle();
    }

    ~RawEditor()
    {
        close();
        loop.serveFor (std::chrono::milliseconds (50));
        if (window != 0)
            XDestroyWindow (display, window);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool open() const { return attached; }

    // As a host closes the editor: removed, and the view let go; the host's window stays.
    void close()
    {
        if (view == nullptr)
            return;
        if (attached)
            view->removed();
        attached = false;
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    Steinberg::IPlugView* plugView() const { return view; }

    // What the view says its size is (getSize), in the host's pixels.
    Size reportedSize() const
    {
        Steinberg::ViewRect rect {};
        view->getSize (&rect);
        return { rect.getWidth(), rect.getHeight() };
    }

    // As a host on a scaled screen tells the view; false if the view does not take it.
    bool setContentScale (float scale)
    {
        Steinberg::IPlugViewContentScaleSupport* support = nullptr;
        view->queryInterface (Steinberg::IPlugViewContentScaleSupport::iid, reinterpret_cast<void**> (&support));
        if (support == nullptr)
            return false;
        const auto result = support->setContentScaleFactor (scale);
        support->release();
        settle();
        return result == Steinberg::kResultOk;
    }

    // The plug-in's own X window inside the host's, as the X server has it.
    Size pluginWindowSize() const { return sizeOf (pluginWindow()); }

    // The picture once painting has settled: unchanged over three grabs in 300 ms (or a hang).
    Picture steadyGrab()
    {
        auto last = grab();
        for (int unchanged = 0, waited = 0; unchanged < 3 && waited < hangMilliseconds; waited += 100)
        {
            loop.serveFor (std::chrono::milliseconds (100));
            auto next = grab();
            unchanged = next.pixels == last.pixels ? unchanged + 1 : 0;
            last = std::move (next);
        }
        return last;
    }

    Picture grab() const
    {
        Picture picture;
        const auto target = pluginWindow();
        picture.size = sizeOf (target);
        if (target == 0 || picture.size.width == 0)
            return picture;
        auto* image = XGetImage (display, target, 0, 0, (unsigned int) picture.size.width,
                                 (unsigned int) picture.size.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        picture.pixels.reserve ((size_t) (picture.size.width * picture.size.height));
        for (int y = 0; y < picture.size.height; ++y)
            for (int x = 0; x < picture.size.width; ++x)
                picture.pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xffffffu);
        XDestroyImage (image);
        return picture;
    }

    // A user's pointer and keyboard on the editor, with the host serving its run loop meanwhile
    // (or doing what the given pump does).
    XInput input (XInput::Pump pump = {})
    {
        if (! pump)
            pump = [this] (int milliseconds) { loop.serveFor (std::chrono::milliseconds (milliseconds)); };
        return { display, pluginWindow(), std::move (pump) };
    }

    // Lets the plug-in handle what the host's calls set off: resizes, exposes, painting.
    void settle() { loop.serveFor (std::chrono::milliseconds (300)); }

    // The host's own X connection and the window of its that holds the plug-in's.
    ::Display* hostDisplay() const { return display; }
    ::Window hostWindow() const { return window; }

    std::unique_ptr<PlugFrame> frame;

private:
    // The plug-in's window: the one child of the host's window.
    ::Window pluginWindow() const
    {
        ::Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned int count = 0;
        if (window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
            found = children[0];
        if (children != nullptr)
            XFree (children);
        return found;
    }

    Size sizeOf (::Window target) const
    {
        XWindowAttributes attributes {};
        if (target == 0 || XGetWindowAttributes (display, target, &attributes) == 0)
            return {};
        return { attributes.width, attributes.height };
    }

    RunLoop& loop;
    ::Display* display = nullptr;
    ::Window window = 0;
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
};
}
