#pragma once

namespace kiv::ui
{
// Where the parts of a rotary knob go inside a slider's knob area.
struct KnobGeometry
{
    float left, top, width, height; // the knob area shrunk by 6 on every side
    float radius;                   // R: the outer edge of the arcs
    float centreX, centreY;
    float arcThickness; // a = knobArcRatio * R
    float arcRadius;    // r = R - a / 2, so a stroke of thickness a touches R
    float bodyRadius;   // b = R - 1.7 a

    static KnobGeometry forArea (int x, int y, int width, int height, float arcRatio) noexcept;
};
}
