#include "PinnedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Tests that put plug-in editors in real windows run inside a proper GUI application: the
// framework installs its X error handlers only for one (a console program hosting an editor
// dies on the first harmless X error). The tests run from initialise(), on the message thread
// but outside any message callback, and pump the event loop themselves between steps.
class GuiTestRunner final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "dod_host_gui_tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};

int main (int argc, char** argv)
{
    pinDejaVuFonts();
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new GuiTestRunner(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
