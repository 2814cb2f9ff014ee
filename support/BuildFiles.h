#pragma once

#include <juce_core/juce_core.h>

// The files of this build that its programs use: the plug-in's bundle, the renderer, the test
// inputs in the source tree. The build compiles their paths in relative to the program's own
// folder, never as absolute paths, so that a program's objects are the same in every clone and
// build folder, and the compiler cache serves them to all (support/CMakeLists.txt).
namespace BuildFiles
{
// A file named by its path relative to the folder of the running program.
juce::File besideProgram (const char* relativePath);

// A VST3 bundle on Linux holds its module at <bundle>/Contents/<arch>-linux/<name>.so.
juce::File bundleOfModule (const juce::File& module);
juce::File moduleInBundle (const juce::File& bundle); // where this build's bundle has it

juce::File builtModule(); // the module this build made
juce::File builtBundle(); // the bundle around it

// The bundle a program loads: the one DOD_VST3_BUNDLE names (another copy, such as the one a
// package installed or another build's), else this build's.
juce::File bundleToLoad();
}
