#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kiv::ui
{
// An opaque picture that is costly to draw and the same on every paint (a gradient, fixed
// texts), kept as an image at the pixel scale it is shown at and copied pixel for pixel on each
// paint.
//
// The copy is exact when the picture's origin falls on a whole device pixel, as it does for a
// window's content and for snapshots. At a scale that does not give the picture a whole number
// of device pixels, it is drawn directly every time instead.
class CachedPicture
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    // Paints the picture of the given size at the graphics context's origin, drawing it with
    // paintPicture only when there is no image of it yet at this size and scale.
    void draw (juce::Graphics& g, int width, int height, const Painter& paintPicture);

    // Drops the image, so that the next draw paints the picture anew.
    void invalidate() { image = {}; }

private:
    juce::Image image;
    float imageScale = 0.0f;
    int imageWidth = 0, imageHeight = 0;
};
}
