// The editor on HiDPI screens, embedded through the raw VST3 interfaces in a real X window: it
// follows the scale the host sends (IPlugViewContentScaleSupport), fills the window it asks for,
// and draws at the screen's resolution rather than enlarging a 1x picture. A desktop's own scale
// (XSETTINGS) is the host's to apply: the editor stays at the host's size there, never doubled.
#include "RawEditor.h"
#include "RawPlugin.h"
#include "ScaledDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using host::Picture;
using host::Size;

int luma (std::uint32_t pixel)
{
    return (int) (((pixel >> 16) & 0xff) * 299 + ((pixel >> 8) & 0xff) * 587 + (pixel & 0xff) * 114) / 1000;
}

// The spread between the picture's darkest and lightest percent.
int contrast (const Picture& picture)
{
    std::vector<int> values;
    for (auto pixel : picture.pixels)
        values.push_back (luma (pixel));
    std::sort (values.begin(), values.end());
    return values[values.size() * 99 / 100] - values[values.size() / 100];
}

// Strong steps between two neighbouring pixels of one 2 x 2 block. A 1x picture enlarged has none:
// by repetition each block is flat, and by interpolation no step inside a block reaches half the
// contrast. Text and curved edges drawn at 2x fall anywhere, inside blocks too.
int stepsInsideBlocks (const Picture& picture)
{
    const auto strong = contrast (picture) * 65 / 100;
    int steps = 0;
    for (int y = 0; y + 1 < picture.size.height; ++y)
        for (int x = 0; x + 1 < picture.size.width; ++x)
        {
            const auto here = luma (picture.at (x, y));
            if (x % 2 == 0 && std::abs (luma (picture.at (x + 1, y)) - here) >= strong)
                ++steps;
            if (y % 2 == 0 && std::abs (luma (picture.at (x, y + 1)) - here) >= strong)
                ++steps;
        }
    return steps;
}

Picture enlarged (const Picture& small, bool interpolate)
{
    Picture large { { small.size.width * 2, small.size.height * 2 }, {} };
    auto channel = [&] (int x, int y, int shift) {
        x = std::clamp (x, 0, small.size.width - 1);
        y = std::clamp (y, 0, small.size.height - 1);
        return (double) ((small.at (x, y) >> shift) & 0xff);
    };
    for (int y = 0; y < large.size.height; ++y)
        for (int x = 0; x < large.size.width; ++x)
        {
            std::uint32_t pixel = 0;
            for (int shift : { 16, 8, 0 })
            {
                double value = channel (x / 2, y / 2, shift);
                if (interpolate) // bilinear, pixel centres aligned
                {
                    const int nx = x / 2 + (x % 2 == 0 ? -1 : 1), ny = y / 2 + (y % 2 == 0 ? -1 : 1);
                    value = 0.5625 * value + 0.1875 * channel (nx, y / 2, shift) + 0.1875 * channel (x / 2, ny, shift) + 0.0625 * channel (nx, ny, shift);
                }
                pixel |= (std::uint32_t) std::lround (value) << shift;
            }
            large.pixels.push_back (pixel);
        }
    return large;
}

// How far a picture at so many times the size, each block averaged, is from the smaller one: the
// mean difference in luma, and the share of pixels that differ by more than a quarter of the range.
struct Likeness
{
    double meanDifference = 255.0, farOff = 1.0;
};

Likeness likeness (const Picture& large, const Picture& small, int factor)
{
    if (large.size != Size { small.size.width * factor, small.size.height * factor } || small.pixels.empty())
        return {};
    double total = 0.0;
    int far = 0;
    for (int y = 0; y < small.size.height; ++y)
        for (int x = 0; x < small.size.width; ++x)
        {
            int sum = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    sum += luma (large.at (factor * x + dx, factor * y + dy));
            const auto difference = std::abs (sum / (factor * factor) - luma (small.at (x, y)));
            total += difference;
            far += difference > 64 ? 1 : 0;
        }
    const auto count = (double) small.pixels.size();
    return { total / count, far / count };
}

struct OpenedEditor
{
    OpenedEditor() : context (&loop), plugin (&context), editor (*plugin.controller, loop) {}

    host::RunLoop loop;
    host::HostContext context;
    host::RawPlugin plugin;
    host::RawEditor editor;
};
}

TEST (HostScale, EditorTakesTheHostsScaleAndFillsItsWindow)
{
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (the display, or the Xvfb the program starts without one)";
    OpenedEditor opened;
    auto& editor = opened.editor;
    ASSERT_TRUE (editor.open());
    EXPECT_EQ (editor.reportedSize(), (Size { 640, 400 }));
    EXPECT_EQ (editor.pluginWindowSize(), (Size { 640, 400 }));
    const auto atOne = editor.steadyGrab();
    ASSERT_EQ (atOne.size, (Size { 640, 400 }));

    const struct
    {
        float scale;
        Size size;
    } steps[] = { { 1.5f, { 960, 600 } }, { 2.0f, { 1280, 800 } }, { 1.0f, { 640, 400 } } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << "content scale " << step.scale);
        ASSERT_TRUE (editor.setContentScale (step.scale));
        ASSERT_FALSE (editor.frame->requested.empty());
        EXPECT_EQ (editor.frame->requested.back(), step.size) << "the size asked of the host";
        EXPECT_EQ (editor.reportedSize(), step.size);
        EXPECT_EQ (editor.pluginWindowSize(), step.size) << "the plug-in's own X window";

        const auto picture = editor.steadyGrab();
        ASSERT_EQ (picture.size, step.size);
        if (step.scale == 2.0f)
        {
            // The same editor, whole: averaged back to 1x it is the 1x picture, give or take edges.
            const auto same = likeness (picture, atOne, 2);
            EXPECT_LT (same.meanDifference, 6.0) << "not the editor at twice the size (cropped, or scaled twice?)";
            EXPECT_LT (same.farOff, 0.01);

            // Drawn at 2x: steps inside 2 x 2 blocks, which no enlargement of the 1x picture has.
            const auto drawn = stepsInsideBlocks (picture);
            const auto repeated = stepsInsideBlocks (enlarged (atOne, false));
            const auto interpolated = stepsInsideBlocks (enlarged (atOne, true));
            EXPECT_GE (drawn, 500) << "text and knob edges look enlarged from 1x, not drawn at 2x";
            EXPECT_LT (std::max (repeated, interpolated), 50) << "the sharpness measure no longer tells the two apart";
        }
        if (step.scale == 1.0f)
        {
            const auto back = likeness (picture, atOne, 1);
            EXPECT_LT (back.meanDifference, 1.0) << "back at 1x, the editor should look as it did";
            EXPECT_LT (back.farOff, 0.002);
        }
    }
}

// A desktop at 200 % (GNOME's XSETTINGS), and hosts that send no scale or send 2.
TEST (HostScale, ScaledDesktopLeavesTheSizeToTheHost)
{
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (the display, or the Xvfb the program starts without one)";
    ScaledDisplay desktop;
    ASSERT_TRUE (desktop.ready) << "needs Xvfb and xsettingsd";

    OpenedEditor opened; // the module opens the scaled display
    auto& editor = opened.editor;
    ASSERT_TRUE (editor.open());
    // No scale from the host: the size it was told is the size of the window it shows.
    EXPECT_EQ (editor.reportedSize(), (Size { 640, 400 }));
    EXPECT_EQ (editor.pluginWindowSize(), editor.reportedSize()) << "cropped or tiny";

    // The host's scale applies once, not on top of the desktop's.
    ASSERT_TRUE (editor.setContentScale (2.0f));
    EXPECT_EQ (editor.frame->requested.back(), (Size { 1280, 800 }));
    EXPECT_EQ (editor.reportedSize(), (Size { 1280, 800 }));
    EXPECT_EQ (editor.pluginWindowSize(), (Size { 1280, 800 }));
    EXPECT_GE (stepsInsideBlocks (editor.steadyGrab()), 500);
}
