#include "PinnedFonts.h"
#include "PrivateXServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <optional>

// Tests that open real windows (an editor embedded by a host, a combo box's menu) run inside a
// proper GUI application: the framework sets up its X connection fully, error handlers
// included, only for one (a console program dies on the first harmless X error). The tests run
// from initialise(), on the message thread but outside any message callback, and pump the
// event loop themselves between steps. Text is drawn with the default typefaces pinned to DejaVu.
// Without a display (a plain terminal, a build machine), the program starts an X server of its
// own (Xvfb) for its tests and stops it when they end.
namespace
{
class Runner final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "dod gui tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};
}

int main (int argc, char** argv)
{
    std::optional<PrivateXServer> ownDisplay;
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
    {
        ownDisplay.emplace();
        if (! ownDisplay->isRunning())
        {
            std::cerr << "no DISPLAY, and no X server of its own started (is Xvfb installed?)\n";
            return 1;
        }
        setenv ("DISPLAY", ownDisplay->displayName().c_str(), 1);
    }

    // The framework loads the X libraries itself and unloads them when it shuts down. What they
    // keep for the life of a connection would then be reported by the leak checker as lost from
    // an unknown module; kept loaded, it stays reachable.
    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_NODELETE);

    if (! pinDejaVuFonts())
        std::cerr << "warning: DejaVu fonts not found through fontconfig\n";
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new Runner(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
