#include "HostFixture.h"

#include "BuildFiles.h"

// The bundle the host tests load: this build's, or the copy DOD_VST3_BUNDLE names (the one a
// package installed, one built against another JUCE tree).
juce::File host::bundle()
{
    return BuildFiles::bundleToLoad();
}

juce::File host::sharedObject()
{
    return BuildFiles::moduleInBundle (bundle());
}
