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
class MeterComponent : public juce::Component,
                       public juce::Timer
{
public:
    MeterComponent (const Levels& levels, MeterKind kind, juce::String label);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    const Levels& source;
    const MeterKind kind;
    const juce::String label;
    float shownLevel = 0.0f;

    friend struct MeterProbe; // the tests read shownLevel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
}
