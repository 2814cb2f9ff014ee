#pragma once

#include "KnobGeometry.h"
#include "KnobShapeCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::ui
{
// The editor's look: the framework's dark V4 scheme in the theme's colours, and its own knob.
class RodEdirAdoVaze : public juce::LookAndFeel_V4
{
public:
    RodEdirAdoVaze();
    ~RodEdirAdoVaze() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    KnobShapeCache shapes;
};
}
