// The cached picture behind the editor: a copy that must not differ by a single pixel from
// drawing the picture directly, and that is painted again only when the size or scale changes.
#include "CachedPicture.h"
#include "ImageDiff.h"
#include "Theme.h"

#include <gtest/gtest.h>

using kiv::ui::CachedPicture;

namespace
{
constexpr int width = 200, height = 120;

// A small version of the editor's background: a fill, a radial glow and a line of text.
void paintGlowAndText (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0C0C0E));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1FE8B24C), 100.0f, 50.0f, juce::Colour (0x000C0C0E), 100.0f, 120.0f, true));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0xFFECEAE6));
    g.setFont (kiv::ui::sansFont (22.0f, true));
    g.drawText ("CHORUS", juce::Rectangle<float> (10.0f, 8.0f, 180.0f, 30.0f), juce::Justification::left, true);
}

// One repaint of a window's region, the way the framework's Linux windows do it: an image of
// the region (in device pixels), the origin moved to its corner, then the window's scale.
juce::Image repaintRegion (float scale, juce::Rectangle<int> region, const CachedPicture::Painter& paint)
{
    juce::Image image (juce::Image::ARGB, region.getWidth(), region.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setOrigin (-region.getPosition());
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}
}

// Compared with the whole picture drawn directly: a direct repaint of part of a window can
// itself differ from that by a level in a few pixels where the region's edge cuts a glyph.
TEST (CachedPicture, CopiesExactlyWhatDrawingDirectlyGives)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> region;
    };
    const Case cases[] = {
        { 1.0f, { 0, 0, 200, 120 } },
        { 1.0f, { 37, 21, 50, 40 } }, // a repaint of part of the window
        { 2.0f, { 0, 0, 400, 240 } },
        { 2.0f, { 75, 3, 121, 97 } },
        { 1.5f, { 0, 0, 300, 180 } },
        { 1.5f, { 13, 40, 70, 33 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + std::to_string (c.scale) + ", region " + c.region.toString().toStdString());
        CachedPicture cache;
        const auto viaCache = [&cache] (juce::Graphics& g) { cache.draw (g, width, height, paintGlowAndText); };
        repaintRegion (c.scale, { 0, 0, 1, 1 }, viaCache); // the image is made by some other repaint first

        const auto whole = repaintRegion (c.scale, { 0, 0, juce::roundToInt (width * c.scale), juce::roundToInt (height * c.scale) },
                                          paintGlowAndText);
        const auto copied = repaintRegion (c.scale, c.region, viaCache);
        EXPECT_EQ (pixelCount (differingPixels (whole.getClippedImage (c.region), copied)), 0);
    }
}

TEST (CachedPicture, PaintsAgainOnlyForANewSizeOrScale)
{
    CachedPicture cache;
    int paints = 0;
    const auto draw = [&] (float scale, int w) {
        repaintRegion (scale, { 0, 0, 10, 10 }, [&] (juce::Graphics& g) {
            cache.draw (g, w, height, [&] (juce::Graphics& picture) { ++paints; paintGlowAndText (picture); });
        });
        return paints;
    };

    EXPECT_EQ (draw (1.0f, width), 1);
    EXPECT_EQ (draw (1.0f, width), 1);
    EXPECT_EQ (draw (2.0f, width), 2);
    EXPECT_EQ (draw (2.0f, width), 2);
    EXPECT_EQ (draw (1.0f, width), 3);
    EXPECT_EQ (draw (1.0f, width + 2), 4);
    cache.invalidate();
    EXPECT_EQ (draw (1.0f, width + 2), 5);

    // 201 x 1.5 is no whole number of pixels: no copy could match, so it is drawn every time.
    EXPECT_EQ (draw (1.5f, 201), 6);
    EXPECT_EQ (draw (1.5f, 201), 7);
}
