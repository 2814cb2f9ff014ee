// How a window of the plug-in's build is refreshed on Linux: its refresh timer rests while nothing
// waits to be painted, so these check what must still hold: a change after a rest is drawn and
// sent to the X server without waiting for anything else, no more often than the display
// refreshes, and a listener for the display's refresh is served. How soon is not checked here
// (the suite runs on loaded machines): benchmarks/OpenEditorBenchmark.cpp measures it.
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h> // before X11's headers, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <thread>

namespace
{
struct CountedPaints : juce::Component
{
    int paints = 0;
    juce::Colour colour = juce::Colours::black;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (colour);
    }
};

// A component in a window of its own on the X server, shown and settled. Tests that run at the
// same time keep their windows apart: the X server keeps no pixels of a covered window.
struct OpenWindow
{
    explicit OpenWindow (juce::Point<int> topLeft)
    {
        content.setBounds ({ topLeft.x, topLeft.y, 120, 80 });
        content.setOpaque (true);
        content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        content.setVisible (true);
        settle();
    }

    // Until the window has been mapped, exposed and painted, and then left alone for a while
    // (a loaded machine can take seconds over the first part).
    void settle()
    {
        for (int quiet = 0, waited = 0; quiet < 300 && waited < 10000; waited += 10)
        {
            const auto before = content.paints;
            pumpMessages (10);
            quiet = content.paints == before ? quiet + 10 : 0;
        }
    }

    ~OpenWindow() { content.removeFromDesktop(); }

    // Pumps until there are more paints than before (or a hang).
    bool paintedSince (int before)
    {
        return pumpMessagesUntil ([&] { return content.paints > before; });
    }

    // Whether the X server comes to show the window's centre pixel in that colour, read on a
    // connection of the test's own. The window's own event loop is not run meanwhile, so a frame
    // that was drawn but left in Xlib's buffer is never sent: only a hang ends the wait.
    bool serverShows (juce::Colour expected) const
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        const auto window = (::Window) (juce::pointer_sized_uint) content.getPeer()->getNativeHandle();
        const auto wanted = (unsigned long) expected.getRed() << 16 | (unsigned long) expected.getGreen() << 8 | expected.getBlue();
        auto shown = false;
        for (int waited = 0; waited <= hangMilliseconds && ! shown; waited += 10)
        {
            if (auto* image = XGetImage (display, window, content.getWidth() / 2, content.getHeight() / 2, 1, 1, AllPlanes, ZPixmap))
            {
                shown = (XGetPixel (image, 0, 0) & 0xffffff) == wanted;
                XDestroyImage (image);
            }
            if (! shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        XCloseDisplay (display);
        return shown;
    }

    CountedPaints content;
};

double frameIntervalMs (juce::Component& c)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds());
    const auto hz = display != nullptr ? display->verticalFrequencyHz.value_or (0.0) : 0.0;
    return hz > 1.0 ? 1000.0 / hz : 10.0; // the framework's own fallback rate is 100 Hz
}
}

TEST (WindowRefresh, AChangeAfterARestIsDrawnAtOnceAndFramesKeepTheDisplaysPace)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";
    OpenWindow window ({ 400, 100 });
    ASSERT_NE (window.content.getPeer(), nullptr);

    // At rest for a while: a repaint is drawn.
    for (const auto restMs : { 100, 3500 }) // the second rest outlasts the window's back buffer
    {
        SCOPED_TRACE (restMs);
        window.settle();
        pumpMessages (restMs);
        const auto before = window.content.paints;
        window.content.colour = window.content.colour == juce::Colours::red ? juce::Colours::blue : juce::Colours::red;
        window.content.repaint (window.content.getLocalBounds().withSizeKeepingCentre (4, 4)); // small, as a meter's
        EXPECT_TRUE (window.paintedSince (before)) << "a repaint after a rest was never drawn";
#if DOD_JUCE_PATCH_LINUX_IDLE_VBLANK_TIMER // without it a lone frame waits in Xlib's buffer
        EXPECT_TRUE (window.serverShows (window.content.colour)) << "the frame was drawn but not sent";
#endif
    }

    // Repainted far more often than the display refreshes: drawn at most once a frame. A loaded
    // machine draws fewer; the bound is on the time that did pass.
    const auto before = window.content.paints;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() < start + 400)
    {
        window.content.repaint();
        pumpMessages (1);
    }
    EXPECT_TRUE (window.paintedSince (before));
    const auto drawn = window.content.paints - before;
    EXPECT_LE (drawn, (juce::Time::getMillisecondCounterHiRes() - start) / frameIntervalMs (window.content) + 3);
}

TEST (WindowRefresh, AListenerForTheDisplaysRefreshWakesAWindowAtRest)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";
    OpenWindow window ({ 700, 100 });
    pumpMessages (200);

    int refreshes = 0;
    {
        juce::VBlankAttachment attachment (&window.content, [&] { ++refreshes; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return refreshes >= 5; })) << "expected about one call a frame, called " << refreshes << " times";
    }

    // Served no more once it is gone, and the window rests again without losing the next change.
    const auto afterwards = refreshes;
    pumpMessages (100);
    EXPECT_EQ (refreshes, afterwards);
    const auto before = window.content.paints;
    window.content.repaint();
    EXPECT_TRUE (window.paintedSince (before));
}
