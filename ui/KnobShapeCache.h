#pragma once

#include "KnobGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kiv::ui
{
// The filled outlines of a knob's strokes and its pointer: stroking an arc costs more than
// filling the result, and a knob is painted again far more often than it turns.
struct KnobShapes
{
    juce::Path track, glow, valueArc, pointer;
};

// The shapes of the last few knobs drawn, keyed on everything they depend on: the knob's
// geometry, its angles and the device pixel scale (a stroke is flattened for the pixels it
// lands on). Filling a cached outline gives exactly the pixels stroking the arc would.
class KnobShapeCache
{
public:
    const KnobShapes& get (const KnobGeometry& knob, float startAngle, float endAngle, float valueAngle, float pixelScale);

private:
    struct Key
    {
        KnobGeometry knob;
        float startAngle, endAngle, valueAngle, pixelScale;

        bool operator== (const Key& other) const noexcept;
    };

    struct Entry
    {
        Key key;
        KnobShapes shapes;
    };

    static KnobShapes build (const Key& key);

    static constexpr size_t capacity = 8; // four knobs, with room for a change of scale
    std::vector<Entry> entries;
    size_t nextToReplace = 0;
};
}
