#include "CachedPicture.h"

#include <cmath>

namespace kiv::ui
{
namespace
{
bool isWhole (float value) noexcept
{
    return std::abs (value - std::round (value)) < 1.0e-3f;
}
}

void CachedPicture::draw (juce::Graphics& g, int width, int height, const Painter& paintPicture)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = static_cast<float> (width) * scale;
    const auto pixelHeight = static_cast<float> (height) * scale;

    if (width <= 0 || height <= 0 || ! isWhole (pixelWidth) || ! isWhole (pixelHeight))
    {
        paintPicture (g);
        return;
    }

    if (image.isNull() || ! juce::exactlyEqual (scale, imageScale) || width != imageWidth || height != imageHeight)
    {
        // Drawn through the same transform as the context it will be copied into, so the
        // gradients and glyphs land on the same device pixels as they would directly. Opaque, so
        // that the copy is a plain copy rather than a blend.
        image = juce::Image (juce::Image::RGB, juce::roundToInt (pixelWidth), juce::roundToInt (pixelHeight), true,
                             juce::SoftwareImageType());
        juce::Graphics picture (image);
        picture.addTransform (juce::AffineTransform::scale (scale));
        paintPicture (picture);

        imageScale = scale;
        imageWidth = width;
        imageHeight = height;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
}
