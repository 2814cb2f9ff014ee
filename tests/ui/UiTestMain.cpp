#include "PinnedFonts.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The editor's tests draw text, so the default typefaces are pinned to DejaVu before the
// framework scans for fonts. The tests run on this thread, which is the message thread.
int main (int argc, char** argv)
{
    const bool pinned = pinDejaVuFonts();
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    if (! pinned)
        std::cerr << "warning: DejaVu fonts not found through fontconfig\n";
    return RUN_ALL_TESTS();
}
