// The level meter: its scale and ballistics, and what it draws.
#include "ImageDiff.h"
#include "Levels.h"
#include "MeterComponent.h"
#include "UiTestHelpers.h"

#include <limits>
#include <vector>

using namespace kiv::ui;
using kiv::ui::MeterProbe;
using uitest::expectPixels;

namespace
{
constexpr juce::uint32 transparent = 0x00000000, track = 0xFF26262B, secondary = 0xFF37B9A8,
                       accent = 0xFFE8B24C, danger = 0xFFFF5C4D, textFaint = 0xFF6F6357;

struct Meter : ::testing::Test
{
    Levels levels;

    std::unique_ptr<MeterComponent> make (MeterKind kind, const char* label = "IN")
    {
        auto meter = std::make_unique<MeterComponent> (levels, kind, label);
        meter->setBounds (0, 0, 24, 282); // its size in the editor
        return meter;
    }

    static void publish (std::atomic<float>& peak, float value) { peak.store (value, std::memory_order_relaxed); }
};
}

TEST_F (Meter, ReadsItsOwnPeakOnTheSixtyDecibelScale)
{
    struct Case
    {
        float level;
        float shown;
    };
    const Case cases[] = {
        { 1.0f, 1.0f },
        { 4.0f, 1.0f },     // above full scale: a full bar
        { 0.5f, 0.89966f }, // -6.02 dBFS
        { 0.001f, 0.0f },   // -60 dBFS
        { 0.0001f, 0.0f },  // below the scale
        { 0.0f, 0.0f },
        { -0.5f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        auto input = make (MeterKind::Input);
        auto output = make (MeterKind::Output);
        publish (levels.inputPeak, c.level);
        publish (levels.outputPeak, 0.0f);
        input->timerCallback();
        output->timerCallback();
        EXPECT_NEAR (MeterProbe::shownLevel (*input), c.shown, 1e-4f);
        EXPECT_EQ (MeterProbe::shownLevel (*output), 0.0f); // each meter reads only its own peak
    }
}

TEST_F (Meter, RisesAtOnceAndFallsByAFifthPerTick)
{
    auto meter = make (MeterKind::Output);
    EXPECT_EQ (MeterProbe::shownLevel (*meter), 0.0f);
    EXPECT_TRUE (meter->isTimerRunning());
    EXPECT_EQ (meter->getTimerInterval(), 33);

    publish (levels.outputPeak, 1.0f);
    meter->timerCallback();
    EXPECT_FLOAT_EQ (MeterProbe::shownLevel (*meter), 1.0f);

    publish (levels.outputPeak, 0.0f);
    for (const auto expected : { 0.8f, 0.64f, 0.512f, 0.4096f })
    {
        meter->timerCallback();
        EXPECT_NEAR (MeterProbe::shownLevel (*meter), expected, 1e-6f);
    }

    publish (levels.outputPeak, 0.9f); // back up in one tick
    meter->timerCallback();
    EXPECT_NEAR (MeterProbe::shownLevel (*meter), (20.0f * std::log10 (0.9f) + 60.0f) / 60.0f, 1e-6f);
}

namespace
{
// Records the areas a component asks to have repainted: the framework hands every repaint
// request to the component's cached image first. Painting goes straight to the component.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paint (g); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};
}

// Tick by tick through rises, holds, sub-pixel wobbles, the red zone and a fall to silence: a
// tick that leaves the picture as it was asks for no repaint at all, and one that changes it
// asks for an area holding every changed pixel and none of the caption.
TEST_F (Meter, RepaintsOnlyThePixelsThatChange)
{
    auto meter = make (MeterKind::Output);
    meter->setVisible (true);
    auto* recorder = new RepaintRecorder (*meter);
    meter->setCachedComponentImage (recorder); // owned by the meter

    std::vector<float> sequence { 0.5f, 0.5f, 0.5f, 0.50001f, 0.49999f, 0.5f, 0.05f, 0.9f, 1.0f, 1.0f, 0.7f };
    sequence.insert (sequence.end(), 60, 0.0f); // long enough to fall all the way
    juce::Random random (7);
    for (int i = 0; i < 60; ++i)
        sequence.push_back (random.nextFloat() * random.nextFloat());

    auto before = uitest::render (*meter);
    int repaints = 0, idleTicks = 0;
    for (size_t tick = 0; tick < sequence.size(); ++tick)
    {
        SCOPED_TRACE ("tick " + std::to_string (tick) + ", level " + std::to_string (sequence[tick]));
        publish (levels.outputPeak, sequence[tick]);
        recorder->areas.clear();
        meter->timerCallback();
        const auto after = uitest::render (*meter);
        const auto changed = differingPixels (before, after);

        if (changed.isEmpty())
        {
            EXPECT_TRUE (recorder->areas.isEmpty()) << "repainted " << recorder->areas.getBounds().toString();
            ++idleTicks;
        }
        else
        {
            ++repaints;
            for (const auto& pixel : changed)
                EXPECT_TRUE (recorder->areas.containsRectangle (pixel)) << "missed " << pixel.toString();
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 24, 267).contains (recorder->areas.getBounds()))
                << "repainted " << recorder->areas.getBounds().toString();
        }
        before = after;
    }
    EXPECT_GT (repaints, 40);
    EXPECT_GT (idleTicks, 10);
}

TEST_F (Meter, TrackAndCaptionAreasInTheEditorsSize)
{
    auto meter = make (MeterKind::Input);
    const auto image = uitest::render (*meter);

    // Track: 20 x 263 at (2, 2); caption: the bottom 15 rows; nothing else is painted.
    expectPixels (image, {
                             { "track, left column", 2, 130, track, 0 },
                             { "track, right column", 21, 130, track, 0 },
                             { "track, top row", 12, 2, track, 0 },
                             { "track, bottom row", 12, 264, track, 0 },
                             { "left of the track", 1, 130, transparent, 0 },
                             { "right of the track", 22, 130, transparent, 0 },
                             { "above the track", 12, 1, transparent, 0 },
                             { "below the track", 12, 265, transparent, 0 },
                         });

    const auto caption = uitest::paintedArea (image.getClippedImage ({ 0, 267, 24, 15 }));
    EXPECT_FALSE (caption.isEmpty());
    EXPECT_TRUE (uitest::areaContains (image, { 0, 267, 24, 15 }, juce::Colour (textFaint), 8));
    EXPECT_TRUE (uitest::paintedArea (image.getClippedImage ({ 0, 265, 24, 2 })).isEmpty());
}

TEST_F (Meter, BarColourPerKindAndNearFullScale)
{
    struct Case
    {
        MeterKind kind;
        float shown;
        juce::uint32 barColour;
    };
    const Case cases[] = {
        { MeterKind::Input, 0.5f, secondary },
        { MeterKind::Output, 0.5f, accent },
        { MeterKind::Input, 0.92f, secondary }, // the threshold itself is drawn normal
        { MeterKind::Output, 0.92f, accent },
        { MeterKind::Input, 0.93f, danger },
        { MeterKind::Output, 1.0f, danger },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind == MeterKind::Input ? "input " : "output ") + juce::String (c.shown));
        auto meter = make (c.kind);
        MeterProbe::shownLevel (*meter) = c.shown;
        const auto image = uitest::render (*meter);

        // The bar keeps the track's bottom edge and reaches up to 265 - 263 * shown.
        const auto top = 265.0f - 263.0f * c.shown;
        expectPixels (image, {
                                 { "bar near the bottom", 12, 262, c.barColour, 0 },
                                 { "bar just below its top", 12, (int) std::ceil (top) + 1, c.barColour, 0 },
                             });
        if (c.shown < 1.0f)
            expectPixels (image, { { "track above the bar", 12, (int) std::floor (top) - 2, track, 0 } });
    }
}

TEST_F (Meter, SilenceDrawsNoBar)
{
    auto meter = make (MeterKind::Output);
    meter->timerCallback();
    const auto image = uitest::render (*meter);
    for (const auto y : { 4, 130, 260, 264 })
        expectPixels (image, { { "empty track", 12, y, track, 0 } });
}

TEST_F (Meter, TooSmallForATrack)
{
    struct Case
    {
        int width, height;
    };
    for (const auto& c : { Case { 24, 19 }, Case { 4, 282 } })
    {
        auto meter = make (MeterKind::Input, "");
        MeterProbe::shownLevel (*meter) = 1.0f;
        meter->setSize (c.width, c.height);
        EXPECT_TRUE (uitest::paintedArea (uitest::render (*meter)).isEmpty()) << c.width << " x " << c.height;
    }
}
