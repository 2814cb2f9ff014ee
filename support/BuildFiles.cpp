/*
 * Resolves this build's files from the running program's folder: the compiled-in module path lies
 * beside the executable, its bundle three folders up, and another bundle is expected to hold its
 * module at the same relative path.
 */
#include "BuildFiles.h"

#include <cstdlib>

namespace BuildFiles
{
juce::File besideProgram (const char* relativePath)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (relativePath);
}

juce::File bundleOfModule (const juce::File& module)
{
    return module.getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File moduleInBundle (const juce::File& bundle)
{
    return bundle.getChildFile (builtModule().getRelativePathFrom (builtBundle()));
}

juce::File builtModule()
{
    return besideProgram (DOD_BUILT_MODULE);
}

juce::File builtBundle()
{
    return bundleOfModule (builtModule());
}

juce::File bundleToLoad()
{
    // An unset or empty variable falls back to this build's bundle; a relative path resolves
    // against the working directory.
    if (const auto* other = std::getenv ("DOD_VST3_BUNDLE"); other != nullptr && *other != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (other);
    return builtBundle();
}
}
