#pragma once

#include "MessagePump.h"
#include "MeterComponent.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

namespace kiv::ui
{
// Reads the meter's ballistics state, which it keeps to itself.
struct MeterProbe
{
    static float& shownLevel (MeterComponent& meter) { return meter.shownLevel; }
};
}

namespace uitest
{

inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// One expected pixel of a rendered picture: each of A, R, G and B within tolerance.
struct PixelCheck
{
    const char* what;
    int x, y;
    juce::uint32 argb;
    int tolerance;
};

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " +-" << tolerance;
}

inline void expectPixels (const juce::Image& image, std::initializer_list<PixelCheck> checks)
{
    for (const auto& c : checks)
        EXPECT_TRUE (colourNear (image.getPixelAt (c.x, c.y), juce::Colour (c.argb), c.tolerance))
            << c.what << " at (" << c.x << ", " << c.y << ")";
}

// True when some pixel inside area is within tolerance of colour (for text, whose exact
// glyph pixels depend on the font's rasterisation).
inline bool areaContains (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

inline juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    juce::Rectangle<int> painted;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                painted = painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : painted.getUnion ({ x, y, 1, 1 });
    return painted;
}

template <typename Child>
Child& childAt (juce::Component& parent, int index)
{
    auto* child = dynamic_cast<Child*> (parent.getChildComponent (index));
    if (child == nullptr)
        throw std::runtime_error ("unexpected child type at index " + std::to_string (index));
    return *child;
}

// The editor's children, by the order in which it adds them.
namespace editorChild
{
enum
{
    rateKnob,
    depthKnob,
    feedbackKnob,
    mixKnob,
    presetBox,
    bypassButton,
    inputMeter,
    outputMeter
};
}

// An editor as the framework's wrapper owns it: announced to the processor before deletion.
struct OpenEditor
{
    explicit OpenEditor (ChorusProcessor& p)
        : processor (p), editor (dynamic_cast<ChorusEditor*> (p.createEditorIfNeeded()))
    {
        if (editor == nullptr)
            throw std::runtime_error ("createEditor did not return a ChorusEditor");
    }

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    ChorusEditor& operator*() const { return *editor; }
    ChorusEditor* operator->() const { return editor; }

    ChorusProcessor& processor;
    ChorusEditor* editor;
};
}
