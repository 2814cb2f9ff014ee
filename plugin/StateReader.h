#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads a saved state block: a value tree in the framework's binary stream format.
//
// A well-formed block gives exactly the tree juce::ValueTree::readFromData gives. A damaged one is
// read the same way as far as it goes, but a project file is user data, and the framework's reader
// trusts it: it reserves room for whatever child count a node claims, allocates whatever size a
// binary value claims, loops over claimed counts after the data has run out, and recurses as deep
// as the data nests. This reader never asks for more than the bytes that follow, stops a loop when
// the data ends, and treats the rest of the block as missing once it reaches a nesting or entry
// limit, so its memory and time stay proportional to the block and its stack stays shallow. It
// also stops at a name that is not UTF-8, which the framework would accept but not save back
// intact.
namespace StateReader
{
// Far above anything this plug-in writes (a root and five parameter nodes, each with two
// properties), far below what would strain the framework's name pool or its property lookups.
inline constexpr int maxDepth = 32;
inline constexpr int maxEntries = 4096; // nodes plus properties

struct Result
{
    juce::ValueTree tree; // invalid when the block is empty or starts with an empty type name

    // True when the block claimed more than it holds, nested deeper than maxDepth, held more
    // than maxEntries or a name that is not UTF-8, so the reader stopped short of what the
    // framework's reader would do.
    bool limited = false;
};

Result read (const void* data, size_t numBytes);
}
