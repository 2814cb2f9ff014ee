// The plug-in's own preset selector used as a musician uses it: in the editor that a host opened
// through the built bundle's VST3 view, clicked and chosen from with the X server's own input
// (XTest), then the project saved and reopened by the host.
#include "HostFixture.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace
{
// The deepest viewable 640 x 400 window under window: the plug-in's own.
::Window findPluginWindow (::Display* display, ::Window window)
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
        else if (XGetWindowAttributes (display, children[i], &attributes) != 0
                 && attributes.map_state == IsViewable && attributes.width == 640 && attributes.height == 400)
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
        const auto plugin = findPluginWindow (display, peer);
        ::Window child = 0;
        if (plugin != 0)
            XTranslateCoordinates (display, plugin, DefaultRootWindow (display), 0, 0, &origin.x, &origin.y, &child);
        found = plugin != 0;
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
        pumpMessages (500); // keys typed before the menu has taken the keyboard go elsewhere (slow builds)
        for (int i = 0; i < stepsDown; ++i)
            press (XK_Down);
        press (XK_Return);
        ASSERT_TRUE (waitUntil ([&] { return viewableTopLevelWindows() == closed; })) << "the menu did not close";
        pumpMessages (100);
    }

    bool found = false;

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

    template <typename Condition>
    static bool waitUntil (Condition condition)
    {
        for (int waited = 0; waited < 5000; waited += 20)
        {
            if (condition())
                return true;
            pumpMessages (20);
        }
        return condition();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    ::Display* display = nullptr;
    juce::Point<int> origin;
};

juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const char* name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return *parameter;
    throw std::runtime_error (name);
}
}

TEST (HostedPresets, ChosenInThePluginsSelectorReachesTheHostAndSurvivesReopening)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (scripts/test.sh starts Xvfb)";

    juce::MemoryBlock project;
    int savedProgram = -1;
    {
        auto instance = host::instantiate (48000.0, 512);
        ASSERT_NE (instance, nullptr);
        OpenHostedEditor editor (*instance);
        ASSERT_TRUE (editor.found) << "the plug-in's view is not embedded";

        // A new instance shows "Subtle" while holding the defaults: choosing it applies it.
        editor.pickPreset (0);
        EXPECT_EQ (parameterNamed (*instance, "Mix").getCurrentValueAsText(), "30%");

        editor.pickPreset (1); // "Lush", and the host's program follows
        EXPECT_EQ (instance->getCurrentProgram(), 1);
        EXPECT_EQ (parameterNamed (*instance, "Mix").getCurrentValueAsText(), "55%");

        // A knob moved, then "Lush" chosen again where it is shown: its values come back.
        parameterNamed (*instance, "Mix").setValueNotifyingHost (1.0f);
        pumpMessages (100);
        editor.pickPreset (0);
        EXPECT_EQ (parameterNamed (*instance, "Mix").getCurrentValueAsText(), "55%");

        parameterNamed (*instance, "Mix").setValueNotifyingHost (1.0f);
        pumpMessages (100);
        savedProgram = instance->getCurrentProgram();
        instance->getStateInformation (project);
    }
    EXPECT_EQ (savedProgram, 1);

    // Reopened: the host restores the state, then selects the program it saved.
    auto reopened = host::instantiate (48000.0, 512);
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    reopened->setCurrentProgram (savedProgram);
    pumpMessages (100);
    EXPECT_EQ (parameterNamed (*reopened, "Mix").getCurrentValueAsText(), "100%");
    EXPECT_EQ (parameterNamed (*reopened, "Rate").getCurrentValueAsText(), "0.90 Hz");
    EXPECT_EQ (reopened->getCurrentProgram(), 1);
}
