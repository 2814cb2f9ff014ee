/*
 * Holds the editor's look-and-feel and the knob geometry it uses. The constructor copies the
 * shared theme's colours into the V4 scheme's colour ids. drawRotarySlider works out the knob's
 * geometry from its area and its value angle from the slider position. It then takes the stroked
 * outlines from the shape cache, keyed on geometry, angles and pixel scale, and fills them back to
 * front: track, glow, value arc, body, pointer.
 */
#include "RodEdirAdoVaze.h"

#include "Theme.h"

namespace kiv::ui
{
// Example with area 0, 0, 100, 80 and ratio 0.16: width 88, height 68, radius 34, centre (50, 40),
// arcThickness 5.44, arcRadius 31.28, bodyRadius 24.752.
KnobGeometry KnobGeometry::forArea (int x, int y, int width, int height, float arcRatio) noexcept
{
    KnobGeometry k {};
    k.left = static_cast<float> (x) + 6.0f;
    k.top = static_cast<float> (y) + 6.0f;
    // Clamped at zero, so an area of 12 or less gives a zero radius and zero thicknesses rather
    // than negative ones.
    k.width = std::max (static_cast<float> (width) - 12.0f, 0.0f);
    k.height = std::max (static_cast<float> (height) - 12.0f, 0.0f);
    k.radius = std::min (k.width, k.height) * 0.5f;
    k.centreX = k.left + k.width * 0.5f;
    k.centreY = k.top + k.height * 0.5f;
    k.arcThickness = arcRatio * k.radius;
    k.arcRadius = k.radius - k.arcThickness * 0.5f;
    k.bodyRadius = k.radius - 1.7f * k.arcThickness;
    return k;
}

RodEdirAdoVaze::RodEdirAdoVaze()
{
    const auto& t = mutableTheme();

    setColour (juce::ResizableWindow::backgroundColourId, t.background);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, t.text);
    setColour (juce::ComboBox::backgroundColourId, t.background);
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::arrowColourId, t.accent);
    setColour (juce::PopupMenu::backgroundColourId, t.surface);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::TextButton::buttonColourId, t.surface);
    setColour (juce::TextButton::buttonOnColourId, t.accent);
    setColour (juce::TextButton::textColourOffId, t.textMuted);
    setColour (juce::TextButton::textColourOnId, t.background);
}

RodEdirAdoVaze::~RodEdirAdoVaze() = default;

// The knob's colours come from the theme alone: the slider's own colours, enablement and
// hover state are deliberately not consulted.
void RodEdirAdoVaze::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider&)
{
    const auto& t = mutableTheme();
    const auto k = KnobGeometry::forArea (x, y, width, height, t.knobArcRatio);
    const auto b = k.bodyRadius;
    // Linear between the two ends. For example, start -2.5, end 2.5 and position 0.5 give angle 0.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // Stroked once per knob position and pixel scale; filling the outlines gives the same pixels.
    const auto& shape = shapes.get (k, rotaryStartAngle, rotaryEndAngle, angle, g.getInternalContext().getPhysicalPixelScaleFactor());

    // The glow is twice as thick and centred on arcRadius, so it reaches in to R - 1.5a. The body,
    // at R - 1.7a, drawn after the arcs, stays 0.2a clear of it.
    g.setColour (t.track);
    g.fillPath (shape.track);

    g.setColour (t.accent.withAlpha ((juce::uint8) 0x40));
    g.fillPath (shape.glow);
    g.setColour (t.accent);
    g.fillPath (shape.valueArc);

    const juce::Rectangle<float> body (k.centreX - b, k.centreY - b, 2.0f * b, 2.0f * b);
    g.setColour (t.surfaceRaised.brighter (0.1f));
    g.fillEllipse (body);
    g.setColour (t.outline);
    g.drawEllipse (body, 1.0f);

    // Drawn last, so the pointer lies over the body.
    g.setColour (t.accentBright);
    g.fillPath (shape.pointer);
}
}
