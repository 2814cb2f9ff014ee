#pragma once

#include "Levels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::ui
{
// Which of the processor's published peaks a meter shows.
enum class MeterKind
{
    Input,
    Output
};

// A vertical bar on a 60 dB scale with a caption underneath. It polls the processor's levels
// on its own timer: the bar rises at once and falls back by a fifth of the distance per tick.
// It repaints only when the bar on screen changes, and then only the rows that change.
class MeterComponent : public juce::Component,
                       public juce::Timer
{
public:
    MeterComponent (const Levels& levels, MeterKind kind, juce::String label);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    // What the bar looks like: the track's height and the bar's, in whole pixels, and its colour.
    struct Bar
    {
        int trackHeight = 0;
        int height = 0;
        bool danger = false;

        bool operator== (const Bar&) const = default;
    };

    Bar barFor (float level) const noexcept;
    juce::Rectangle<int> changedArea (const Bar& before, const Bar& after) const noexcept;

    const Levels& source;
    const MeterKind kind;
    const juce::String label;
    float shownLevel = 0.0f;
    Bar shownBar; // the bar as last asked to be drawn

    friend struct MeterProbe; // the tests read shownLevel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
}
