#include "HostFixture.h"

#include <cstdlib>

// The module the raw host loads: the one the build made, or the one in the bundle folder that
// DOD_VST3_BUNDLE names (as for the host tests), such as a copy built against another JUCE tree.
juce::File host::sharedObject()
{
    const auto built = juce::File (DOD_VST3_BINARY);
    const auto* other = std::getenv ("DOD_VST3_BUNDLE");
    if (other == nullptr || *other == 0)
        return built;
    return juce::File (other).getChildFile ("Contents").getChildFile (built.getParentDirectory().getFileName()).getChildFile (built.getFileName());
}
