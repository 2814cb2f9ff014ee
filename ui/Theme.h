#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
// The user interface's colours, the knob's arc proportion and its text heights. There is one
// shared instance (mutableTheme); every control reads it when it draws or configures itself.
struct Theme
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour surfaceRaised;
    juce::Colour track;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentBright;
    juce::Colour accentDim;
    juce::Colour accentDeep;
    juce::Colour secondary;
    juce::Colour secondaryBright;
    juce::Colour text;
    juce::Colour textMuted;
    juce::Colour textFaint;
    juce::Colour danger;
    juce::Colour positive;

    float metricA;
    float knobArcRatio; // thickness of the knob's arcs as a fraction of its radius
    float metricB;
    float textSizeXL;
    float textSizeL;
    float textSizeM;
    float textSizeS;
    float textSizeXS;
};

// The dark palette: warm off-white text over near-black greys, amber accents, teal secondaries.
Theme obsidianTheme();

// The process-wide instance, built from obsidianTheme() on first use. Read it, never write it.
Theme& mutableTheme();

// The framework's default monospaced typeface, style "Bold".
juce::Font monoFont (float height, bool bold);

// The framework's default sans-serif typeface, bold or plain.
juce::Font sansFont (float height, bool bold);
}
