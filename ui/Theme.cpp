#include "Theme.h"

namespace kiv::ui
{
Theme obsidianTheme()
{
    return Theme {
        juce::Colour (0xFF0C0C0E), // background
        juce::Colour (0xFF141417), // surface
        juce::Colour (0xFF1A1A1E), // surfaceRaised
        juce::Colour (0xFF26262B), // track
        juce::Colour (0xFF34343B), // outline
        juce::Colour (0xFFE8B24C), // accent
        juce::Colour (0xFFF3D38A), // accentBright
        juce::Colour (0xFFC9922F), // accentDim
        juce::Colour (0xFF8A2F1C), // accentDeep
        juce::Colour (0xFF37B9A8), // secondary
        juce::Colour (0xFF7FE6D6), // secondaryBright
        juce::Colour (0xFFECEAE6), // text
        juce::Colour (0xFFA6988A), // textMuted
        juce::Colour (0xFF6F6357), // textFaint
        juce::Colour (0xFFFF5C4D), // danger
        juce::Colour (0xFF8FCB6E), // positive
        12.0f,                     // metricA
        0.16f,                     // knobArcRatio
        6.0f,                      // metricB
        22.0f,                     // textSizeXL
        15.0f,                     // textSizeL
        12.0f,                     // textSizeM
        11.0f,                     // textSizeS
        10.0f,                     // textSizeXS
    };
}

Theme& mutableTheme()
{
    static Theme theme = obsidianTheme();
    return theme;
}

juce::Font monoFont (float height, bool)
{
    // Always bold: the captions and read-outs that use it are small and need the weight.
    return juce::Font (juce::FontOptions {}
                           .withName (juce::Font::getDefaultMonospacedFontName())
                           .withHeight (height)
                           .withStyle ("Bold"));
}

juce::Font sansFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}
}
