#include "KnobShapeCache.h"

#include <cstring>

namespace kiv::ui
{
bool KnobShapeCache::Key::operator== (const Key& other) const noexcept
{
    // All floats, no padding: equal bits, equal shapes.
    static_assert (sizeof (Key) == sizeof (KnobGeometry) + 4 * sizeof (float));
    return std::memcmp (this, &other, sizeof (Key)) == 0;
}

const KnobShapes& KnobShapeCache::get (const KnobGeometry& knob, float startAngle, float endAngle, float valueAngle, float pixelScale)
{
    const Key key { knob, startAngle, endAngle, valueAngle, pixelScale };
    for (const auto& entry : entries)
        if (entry.key == key)
            return entry.shapes;

    if (entries.size() < capacity)
        return entries.emplace_back (Entry { key, build (key) }).shapes;

    auto& replaced = entries[nextToReplace];
    nextToReplace = (nextToReplace + 1) % capacity;
    replaced = Entry { key, build (key) };
    return replaced.shapes;
}

// The knob's own arcs, strokes and pointer; createStrokedPath is what the
// renderer itself runs when asked to stroke, with the same accuracy for the pixel scale.
KnobShapes KnobShapeCache::build (const Key& key)
{
    const auto& k = key.knob;
    const auto a = k.arcThickness;
    const auto b = k.bodyRadius;
    const auto stroke = [&key] (const juce::Path& path, float thickness) {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, path, {}, key.pixelScale);
        return outline;
    };

    juce::Path track;
    track.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, key.startAngle, key.endAngle, true);

    juce::Path value;
    value.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, key.startAngle, key.valueAngle, true);

    // Built pointing up around the origin, then turned to the value and moved to the centre.
    juce::Path pointer;
    pointer.addRoundedRectangle (-0.32f * a, -0.88f * b, 0.64f * a, 0.55f * 0.88f * b, 0.32f * a);
    pointer.applyTransform (juce::AffineTransform::rotation (key.valueAngle).translated (k.centreX, k.centreY));

    return { stroke (track, a), stroke (value, 2.0f * a), stroke (value, a), pointer };
}
}
