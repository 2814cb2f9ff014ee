// The look-and-feel's knob and the labelled knob built on it.
#include "LabeledKnob.h"
#include "RodEdirAdoVaze.h"
#include "TestHelpers.h"
#include "Theme.h"
#include "UiTestHelpers.h"

#include <cmath>
#include <functional>

using namespace kiv::ui;
using uitest::expectPixels;

namespace
{
// A labelled knob on a processor's parameter, made by the tests that need one.
struct Knob : ::testing::Test
{
    // The knob is built from processor.parameters and is destroyed before the processor, since
    // members go in reverse order and the destructor resets the knob first.
    ChorusProcessor processor;
    RodEdirAdoVaze lf;
    juce::Component parent;
    std::unique_ptr<LabeledKnob> knob;

    // Builds the knob on parameter id with the given caption and gives knob and parent the 114 x
    // 286 area of the geometry test's tall case. The look-and-feel is set on the parent before the
    // knob is added, so the knob picks it up through its parent. Calling this again replaces the
    // previous knob, which is how the typing test reuses one fixture for several parameters.
    void make (const char* id, const char* caption)
    {
        parent.setLookAndFeel (&lf);
        knob = std::make_unique<LabeledKnob> (processor.parameters, id, caption);
        parent.addAndMakeVisible (*knob);
        parent.setBounds (0, 0, 114, 286);
        knob->setBounds (0, 0, 114, 286);
    }

    // Tears down in a fixed order: the knob goes while the parent still carries lf, then the
    // parent's pointer is cleared before any member is destroyed.
    ~Knob() override
    {
        knob.reset();
        parent.setLookAndFeel (nullptr);
    }

    // Child 0 is taken as the slider and child 1 as the caption. childAt throws if the type at
    // that index differs, so a change in the order the knob adds its children fails loudly instead
    // of reading the wrong component.
    juce::Slider& slider() { return uitest::childAt<juce::Slider> (*knob, 0); }
    juce::Label& caption() { return uitest::childAt<juce::Label> (*knob, 1); }

    // The read-out is the first Label among the slider's own children, its text box. A slider with
    // no text box makes this throw rather than return a reference to nothing.
    juce::Label& readOut()
    {
        for (auto* child : slider().getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("the slider has no read-out");
    }
};
}

// For the 100 x 100 square the radius is 44, half the shorter side less 6, and 114 x 286 gives 57
// - 6 = 51. The arc is 0.16 of the radius thick (7.04, 8.16), with its centre line half a
// thickness inside the edge (44 - 3.52 = 40.48). The body radius is 0.728 of the radius in both
// cases, and the centre is the middle of the area plus its origin.
TEST_F (Knob, GeometryExamplesFromTheDrawingItself)
{
    const auto square = KnobGeometry::forArea (0, 0, 100, 100, mutableTheme().knobArcRatio);
    EXPECT_FLOAT_EQ (square.width, 88.0f);
    EXPECT_FLOAT_EQ (square.height, 88.0f);
    EXPECT_FLOAT_EQ (square.radius, 44.0f);
    EXPECT_FLOAT_EQ (square.centreX, 50.0f);
    EXPECT_FLOAT_EQ (square.centreY, 50.0f);
    EXPECT_FLOAT_EQ (square.arcThickness, 7.04f);
    EXPECT_FLOAT_EQ (square.arcRadius, 40.48f);
    EXPECT_FLOAT_EQ (square.bodyRadius, 32.032f);

    const auto tall = KnobGeometry::forArea (10, 20, 114, 286, mutableTheme().knobArcRatio);
    EXPECT_FLOAT_EQ (tall.radius, 51.0f);
    EXPECT_FLOAT_EQ (tall.centreX, 10.0f + 57.0f);
    EXPECT_FLOAT_EQ (tall.centreY, 20.0f + 143.0f);
    EXPECT_FLOAT_EQ (tall.arcThickness, 8.16f);
    EXPECT_FLOAT_EQ (tall.arcRadius, 46.92f);
    EXPECT_FLOAT_EQ (tall.bodyRadius, 37.128f);

    // An area 12 wide gives 12 / 2 - 6 = 0, while 5 or 0 wide would go below zero, so the radius
    // is expected to stop at 0 rather than turn negative.
    for (const auto size : { 12, 5, 0 })
        EXPECT_EQ (KnobGeometry::forArea (0, 0, size, 100, 0.16f).radius, 0.0f) << size;
}

namespace
{
// The sweep covers 1.6 pi clockwise from 12 o'clock, so position p points at 1.2 pi + 1.6 pi x p.
// For example, 0.5 gives 2 pi, straight up.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f; // the slider's default range
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
constexpr int knobSize = 200;

// Paints the knob at position into a fresh 200 x 200 image over the theme's background, using a
// look-and-feel made for this one call.
juce::Image drawKnob (float position, juce::Slider& slider)
{
    RodEdirAdoVaze lf;
    juce::Image image (juce::Image::ARGB, knobSize, knobSize, true);
    juce::Graphics g (image);
    g.fillAll (mutableTheme().background);
    lf.drawRotarySlider (g, 0, 0, knobSize, knobSize, position, startAngle, endAngle, slider);
    return image;
}

// Uses a default slider, for checks whose result should not depend on the slider's settings.
juce::Image drawKnob (float position)
{
    juce::Slider slider;
    return drawKnob (position, slider);
}

// A pixel at distance from the knob's centre in the direction of angle (clockwise from 12 o'clock).
juce::Point<int> along (float angle, float distance)
{
    // Uses the ratio 0.16 as a literal, the value the theme test expects of knobArcRatio, which
    // the direct stroke below reads from the theme.
    const auto k = KnobGeometry::forArea (0, 0, knobSize, knobSize, 0.16f);
    // x grows with sin and y shrinks with cos because screen y points down. Angle 1.5 pi (9
    // o'clock) gives sin -1 and cos 0, so the point is (centreX - distance, centreY); floor picks
    // the pixel that contains the exact point.
    return { static_cast<int> (std::floor (k.centreX + distance * std::sin (angle))),
             static_cast<int> (std::floor (k.centreY - distance * std::cos (angle))) };
}

// Turns an angle and a distance into a named pixel check, with a default tolerance of 3 per
// channel. Checks that must see plain background tighten this to 1 or 0.
uitest::PixelCheck at (const char* what, float angle, float distance, juce::uint32 argb, int tolerance = 3)
{
    const auto p = along (angle, distance);
    return { what, p.x, p.y, argb, tolerance };
}

constexpr float pi = juce::MathConstants<float>::pi;
constexpr juce::uint32 background = 0xFF0C0C0E, track = 0xFF26262B, accent = 0xFFE8B24C,
                       pointer = 0xFFF3D38A, body = 0xFF2E2E32;
constexpr juce::uint32 glowOverBackground = 0xFF43361E; // accent at alpha 0x40 over background
}

TEST_F (Knob, DrawsTrackValueArcGlowBodyAndPointer)
{
    const auto k = KnobGeometry::forArea (0, 0, knobSize, knobSize, 0.16f);
    // 0.64 of the body radius lies inside the pointer, which the direct stroke draws from 0.396 to
    // 0.88 of the body radius (0.88 - 0.55 x 0.88). At 0.95 the pointer has ended but the body has
    // not, so the body colour must show there.
    const auto r = k.arcRadius, b = k.bodyRadius;
    // The value arc is stroked a thick and its glow 2a thick, both centred on r, so r + 0.75a lies
    // past the arc's edge at r + 0.5a but within the glow's at r + a.
    const auto glow = r + 0.75f * k.arcThickness; // outside the arc's stroke, inside the glow's

    // Angles past 2 pi are used as they stand: 1.5 pi is 9 o'clock, 2 pi is 12 o'clock and 2.5 pi
    // is 3 o'clock. That puts left inside the sweep that starts at 1.2 pi.
    const auto left = 1.5f * pi, up = 2.0f * pi, right = 2.5f * pi;

    SCOPED_TRACE ("halfway: the value arc runs from the start to 12 o'clock");
    // At position 0.5 the value arc runs from 1.2 pi to 2 pi, so it covers left but not right. The
    // glow follows only the value arc, so right's glow sample must be background within 1.
    expectPixels (drawKnob (0.5f), {
                                       at ("value arc", left, r, accent),
                                       at ("glow beside the value arc", left, glow, glowOverBackground),
                                       at ("track beyond the value", right, r, track),
                                       at ("no glow beside the bare track", right, glow, background, 1),
                                       at ("pointer up", up, 0.64f * b, pointer),
                                       at ("body beside the pointer", left, 0.64f * b, body),
                                       at ("pointer's outer end stops inside the body", up, 0.95f * b, body),
                                       { "body at the centre", 100, 100, body, 0 },
                                       { "outside the knob", 4, 4, background, 0 },
                                   });
}

TEST_F (Knob, PointerAndValueArcFollowThePosition)
{
    const auto k = KnobGeometry::forArea (0, 0, knobSize, knobSize, 0.16f);
    const auto r = k.arcRadius, b = k.bodyRadius;
    const auto left = 1.5f * pi, up = 2.0f * pi, right = 2.5f * pi;

    {
        // At position 0 the pointer angle equals startAngle, so the value arc has no length and
        // both side samples show the track.
        SCOPED_TRACE ("at 0 only the track shows");
        expectPixels (drawKnob (0.0f), {
                                           at ("track at 9 o'clock", left, r, track),
                                           at ("track at 3 o'clock", right, r, track),
                                           at ("pointer at the start angle", startAngle, 0.64f * b, pointer),
                                           at ("no pointer up", up, 0.64f * b, body),
                                       });
    }
    {
        // At position 1 the angle is endAngle, 2.8 pi, so the value arc spans the whole track and
        // hides it on both sides.
        SCOPED_TRACE ("at 1 the value arc covers the track");
        expectPixels (drawKnob (1.0f), {
                                           at ("value at 9 o'clock", left, r, accent),
                                           at ("value at 3 o'clock", right, r, accent),
                                           at ("pointer at the end angle", endAngle, 0.64f * b, pointer),
                                           at ("no pointer up", up, 0.64f * b, body),
                                       });
    }
}

namespace
{
// The knob as stroked directly, without the look-and-feel's cached outlines.
void strokeKnobDirectly (juce::Graphics& g, float position)
{
    // Rebuilds the knob from the theme with plain juce::Path calls, in the order track, glow,
    // value arc, body fill, body outline, pointer. Each layer paints over the earlier ones, so
    // this order is part of the expected picture.
    const auto& t = mutableTheme();
    const auto k = KnobGeometry::forArea (0, 0, knobSize, knobSize, t.knobArcRatio);
    const auto a = k.arcThickness, b = k.bodyRadius;
    // Linear mapping: position 0.37 gives 1.2 pi + 0.37 x 1.6 pi = 1.792 pi.
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto stroke = [] (float thickness) { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    juce::Path track, value, pointer;
    track.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, startAngle, endAngle, true);
    value.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, startAngle, angle, true);
    g.setColour (t.track);
    g.strokePath (track, stroke (a));
    g.setColour (t.accent.withAlpha ((juce::uint8) 0x40));
    // The glow is the value path stroked twice as wide at alpha 0x40 beneath the full-strength
    // stroke. It therefore shows only in the band between a/2 and a from the arc's centre line.
    g.strokePath (value, stroke (2.0f * a));
    g.setColour (t.accent);
    g.strokePath (value, stroke (a));
    const juce::Rectangle<float> body (k.centreX - b, k.centreY - b, 2.0f * b, 2.0f * b);
    g.setColour (t.surfaceRaised.brighter (0.1f));
    g.fillEllipse (body);
    g.setColour (t.outline);
    g.drawEllipse (body, 1.0f);
    // The pointer starts out pointing up from the origin: 0.64a wide, with ends rounded by 0.32a,
    // reaching from 0.88b out to 0.396b in. It is rotated by angle about the origin and then moved
    // to the centre, so it turns about the knob's centre.
    pointer.addRoundedRectangle (-0.32f * a, -0.88f * b, 0.64f * a, 0.55f * 0.88f * b, 0.32f * a);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (k.centreX, k.centreY));
    g.setColour (t.accentBright);
    g.fillPath (pointer);
}

juce::Image drawAtScale (float scale, const std::function<void (juce::Graphics&)>& draw)
{
    // Scale 1.5 gives a 300 x 300 image, and the transform scales the 200-unit drawing to fill it.
    // The software image type puts both pictures through the same renderer, so equal pixels
    // compare the drawing alone.
    const auto size = juce::roundToInt (knobSize * scale);
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (mutableTheme().background);
    draw (g);
    return image;
}
}

// The look-and-feel keeps the stroked outlines between paints: at every scale and position,
// first paint or repeat, the pixels are those of stroking the arcs directly.
TEST_F (Knob, CachedOutlinesGiveThePixelsOfStrokingDirectly)
{
    // One look-and-feel and one slider serve every iteration, so whatever is kept between paints
    // carries over. Scale 1.0 comes first and last, and 0.37 twice per scale, so some paints
    // repeat an earlier scale or position after others in between.
    RodEdirAdoVaze lf;
    juce::Slider slider;
    for (const auto scale : { 1.0f, 2.0f, 1.5f, 1.0f })
        for (const auto position : { 0.0f, 0.37f, 1.0f, 0.37f })
        {
            SCOPED_TRACE ("scale " + std::to_string (scale) + ", position " + std::to_string (position));
            const auto direct = drawAtScale (scale, [&] (juce::Graphics& g) { strokeKnobDirectly (g, position); });
            const auto viaLookAndFeel = drawAtScale (scale, [&] (juce::Graphics& g) {
                lf.drawRotarySlider (g, 0, 0, knobSize, knobSize, position, startAngle, endAngle, slider);
            });
            // Counts every differing pixel rather than stopping at the first, so a failure shows
            // how large the mismatch is.
            int differing = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    differing += direct.getPixelAt (x, y) != viaLookAndFeel.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
}

TEST_F (Knob, DrawingIgnoresTheSlidersOwnColoursAndState)
{
    juce::Slider plain;
    juce::Slider styled;
    // Fill and outline colours are set to red and blue and the slider is disabled; if drawing read
    // any of these, the two images would differ.
    styled.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    styled.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::blue);
    styled.setEnabled (false);

    const auto a = drawKnob (0.3f, plain);
    const auto bImage = drawKnob (0.3f, styled);
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (bImage, juce::Image::BitmapData::readOnly);
    // Compares each row through its line pointer, 4 bytes per ARGB pixel for 200 pixels, so
    // padding past a row's end is left out. ASSERT stops at the first differing row.
    for (int y = 0; y < knobSize; ++y)
        ASSERT_EQ (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) knobSize * 4), 0) << "row " << y;
}

TEST_F (Knob, AreaOfTwelvePixelsOrLessDrawsNoArcsBodyOrPointer)
{
    RodEdirAdoVaze lf;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // The 12 x 12 area at (10, 10) gives radius 12 / 2 - 6 = 0 and centre (16, 16). Position
        // 0.7 would show a value arc and a pointer at any positive radius, so their absence comes
        // from the size alone.
        lf.drawRotarySlider (g, 10, 10, 12, 12, 0.7f, startAngle, endAngle, slider);
    }

    // With R = 0 only the body's 1-pixel ring survives, as a faint dot at the centre (16, 16).
    const auto painted = uitest::paintedArea (image);
    // All painted pixels must fall in the 2 x 2 block at (15, 15), and each of those four stays
    // below alpha 0x40.
    EXPECT_TRUE (juce::Rectangle<int> (15, 15, 2, 2).contains (painted)) << painted.toString();
    for (int y = 15; y < 17; ++y)
        for (int x = 15; x < 17; ++x)
            EXPECT_LT (image.getPixelAt (x, y).getAlpha(), 0x40);
}

TEST_F (Knob, CaptionOverTheSliderInTheEditorsSize)
{
    make (Params::ID::rate, "RATE");
    // In the 114 x 286 set by make, the caption takes the top 16 rows and the slider the remaining
    // 270.
    EXPECT_EQ (caption().getBounds(), juce::Rectangle<int> (0, 0, 114, 16));
    EXPECT_EQ (slider().getBounds(), juce::Rectangle<int> (0, 16, 114, 270));
    EXPECT_EQ (caption().getText(), "RATE");
    EXPECT_EQ (caption().getJustificationType(), juce::Justification::centred);
    // 0xFFA6988A is the value the theme test expects of textMuted.
    EXPECT_EQ (caption().findColour (juce::Label::textColourId).getARGB(), 0xFFA6988A);
    EXPECT_EQ (caption().getFont(), monoFont (12.0f, true));

    EXPECT_EQ (slider().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider().getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider().isTextBoxEditable());
    EXPECT_EQ (slider().getTextBoxWidth(), 72);
    EXPECT_EQ (slider().getTextBoxHeight(), 16);

    struct Case
    {
        int height;
        juce::Rectangle<int> caption, slider;
    };
    // The caption keeps at most 16 rows and the slider gets the rest. A height of 20 gives 16 and
    // 4, 16 gives 16 and 0, and 10 shrinks the caption to 10 and leaves the slider 0 high.
    const Case cases[] = {
        { 20, { 0, 0, 114, 16 }, { 0, 16, 114, 4 } },
        { 16, { 0, 0, 114, 16 }, { 0, 16, 114, 0 } },
        { 10, { 0, 0, 114, 10 }, { 0, 10, 114, 0 } },
    };
    for (const auto& c : cases)
    {
        knob->setSize (114, c.height);
        EXPECT_EQ (caption().getBounds(), c.caption) << c.height;
        EXPECT_EQ (slider().getBounds(), c.slider) << c.height;
    }
}

TEST_F (Knob, LookAndFeelChangeReappliesTheCaptionStyle)
{
    make (Params::ID::depth, "DEPTH");
    caption().setFont (juce::FontOptions (30.0f));
    caption().setColour (juce::Label::textColourId, juce::Colours::red);

    // Setting another look-and-feel on the knob must restore the caption's font and colour,
    // overwriting the 30-point font and the red set just above.
    juce::LookAndFeel_V4 other;
    knob->setLookAndFeel (&other);
    EXPECT_EQ (caption().getFont(), monoFont (12.0f, true));
    EXPECT_EQ (caption().findColour (juce::Label::textColourId).getARGB(), 0xFFA6988A);
    EXPECT_EQ (caption().getText(), "DEPTH");
    // Cleared before other goes out of scope at the end of the test, because the knob lives on
    // until the fixture's destructor.
    knob->setLookAndFeel (nullptr);
}

TEST_F (Knob, FollowsItsParameterBothWays)
{
    make (Params::ID::rate, "RATE");
    // The slider's range and start value come from the rate parameter: 0.05 to 8, starting at 0.8,
    // shown with two decimals and Hz.
    EXPECT_NEAR (slider().getMinimum(), 0.05, 1e-6);
    EXPECT_NEAR (slider().getMaximum(), 8.0, 1e-6);
    EXPECT_NEAR (slider().getValue(), 0.8, 1e-6);
    EXPECT_EQ (readOut().getText(), "0.80 Hz");

    // Changes the parameter through the processor; the slider and read-out are checked straight
    // after, with no message pumping in between.
    setPlain (processor, Params::ID::rate, 3.0f);
    EXPECT_NEAR (slider().getValue(), 3.0, 1e-6);
    EXPECT_EQ (readOut().getText(), "3.00 Hz");

    // The synchronous notification lets the change reach the parameter before getPlain reads it.
    slider().setValue (5.0, juce::sendNotificationSync);
    EXPECT_NEAR (getPlain (processor, Params::ID::rate), 5.0f, 1e-5f);
}

TEST_F (Knob, TypingIntoTheReadOutSetsTheParameter)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float plain;
        const char* shown;
    };
    // Depth "99" is above its top of 10 ms, so both the parameter and the read-out clamp to 10.0
    // ms.
    const Case cases[] = {
        { Params::ID::rate, "2.5", 2.5f, "2.50 Hz" },
        { Params::ID::mix, "60", 60.0f, "60%" },
        { Params::ID::depth, "99", 10.0f, "10.0 ms" }, // beyond the range: clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case rebuilds the knob on its own id; the processor is shared across cases, and no
        // two cases touch the same parameter.
        make (c.id, "X");
        auto& label = readOut();
        // Opens the read-out's text editor, the one a user types into; the ASSERT ends this case
        // if none opened.
        label.showEditor();
        auto* typing = label.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        typing->setText (c.typed, false);
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpPendingMessages(); // the editor reports the return key asynchronously

        EXPECT_NEAR (getPlain (processor, c.id), c.plain, 1e-4f);
        EXPECT_EQ (readOut().getText(), c.shown);
    }
}

TEST_F (Knob, DoubleClickReturnsToTheDefault)
{
    make (Params::ID::mix, "MIX");
    // Moves mix away from its default first, so a return to 45 can only come from the
    // double-click.
    setPlain (processor, Params::ID::mix, 90.0f);
    EXPECT_NEAR (slider().getValue(), 90.0, 1e-4);

    const auto now = juce::Time::getCurrentTime();
    // A synthetic two-click event at (57, 100), halfway across the knob's 114 width and inside the
    // slider, delivered straight to mouseDoubleClick with both times set to now.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 57.0f, 100.0f }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &slider(), &slider(), now, { 57.0f, 100.0f }, now, 2, false);
    slider().mouseDoubleClick (click);

    EXPECT_NEAR (getPlain (processor, Params::ID::mix), 45.0f, 1e-4f);
    EXPECT_EQ (readOut().getText(), "45%");
}
