// The plug-in's own preset selector used as a musician uses it: in the editor that a host opened
// through the built bundle's VST3 view, clicked and chosen from with the X server's own input
// (XTest), then the project saved and reopened by the host.
#include "HostFixture.h"
#include "MessagePump.h"
#include "OpenHostedEditor.h"

#include <gtest/gtest.h>

using host::parameterNamed;

TEST (HostedPreset, ChosenInThePluginsSelectorReachesTheHostAndSurvivesReopening)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs an X server (the display, or the Xvfb the program starts without one)";

    juce::MemoryBlock project;
    int savedProgram = -1;
    {
        auto instance = host::instantiate (48000.0, 512);
        ASSERT_NE (instance, nullptr);
        host::OpenHostedEditor editor (*instance);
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
