#pragma once

#include <juce_graphics/juce_graphics.h>

// The pixels in which two pictures of the same size differ, as a region of 1 x 1 rectangles.
inline juce::RectangleList<int> differingPixels (const juce::Image& a, const juce::Image& b)
{
    juce::RectangleList<int> pixels;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                pixels.add ({ x, y, 1, 1 });
    return pixels;
}

// How many pixels a region covers (its rectangles never overlap).
inline int pixelCount (const juce::RectangleList<int>& region)
{
    int count = 0;
    for (const auto& r : region)
        count += r.getWidth() * r.getHeight();
    return count;
}
