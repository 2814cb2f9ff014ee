// The shared theme, its fonts and the look-and-feel's colour table.
#include "RodEdirAdoVaze.h"
#include "Theme.h"

#include <gtest/gtest.h>

using namespace kiv::ui;

TEST (Theme, ObsidianColoursAndMetricsInRecordOrder)
{
    // Reads the record's fields in declaration order and compares each with its expected ARGB.
    // Failures number colours from 1 and metrics from 17, so each number is the field's position
    // in the record.
    const auto t = obsidianTheme();
    const juce::Colour colours[] = { t.background, t.surface, t.surfaceRaised, t.track, t.outline, t.accent,
                                     t.accentBright, t.accentDim, t.accentDeep, t.secondary, t.secondaryBright,
                                     t.text, t.textMuted, t.textFaint, t.danger, t.positive };
    const juce::uint32 expected[] = { 0xFF0C0C0E, 0xFF141417, 0xFF1A1A1E, 0xFF26262B, 0xFF34343B, 0xFFE8B24C,
                                      0xFFF3D38A, 0xFFC9922F, 0xFF8A2F1C, 0xFF37B9A8, 0xFF7FE6D6,
                                      0xFFECEAE6, 0xFFA6988A, 0xFF6F6357, 0xFFFF5C4D, 0xFF8FCB6E };
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (colours[i].getARGB(), expected[i]) << "colour #" << i + 1;

    // knobArcRatio 0.16 is also the ratio the knob tests pass to KnobGeometry::forArea as a
    // literal.
    const float metrics[] = { t.metricA, t.knobArcRatio, t.metricB, t.textSizeXL, t.textSizeL, t.textSizeM, t.textSizeS, t.textSizeXS };
    const float expectedMetrics[] = { 12.0f, 0.16f, 6.0f, 22.0f, 15.0f, 12.0f, 11.0f, 10.0f };
    for (size_t i = 0; i < std::size (expectedMetrics); ++i)
        EXPECT_EQ (metrics[i], expectedMetrics[i]) << "metric #" << i + 17;

    // 16 colours then 8 floats, nothing else.
    EXPECT_EQ (sizeof (Theme), 16 * sizeof (juce::Colour) + 8 * sizeof (float));
}

TEST (Theme, OneSharedInstanceThatEditorsDoNotReset)
{
    // Two calls must give the same reference. Making and destroying a look-and-feel must leave
    // that instance in place, with its accent still equal to a fresh obsidianTheme().
    auto& first = mutableTheme();
    EXPECT_EQ (&first, &mutableTheme());
    {
        RodEdirAdoVaze lookAndFeel; // the first reader in an editor's life
    }
    EXPECT_EQ (&first, &mutableTheme());
    EXPECT_EQ (first.accent.getARGB(), obsidianTheme().accent.getARGB());
}

TEST (Theme, MonoFontIsTheDefaultMonospacedFaceInBold)
{
    // Each of the three heights is checked for the platform's default monospaced name, the Bold
    // style and the exact height asked for.
    for (const auto height : { 12.0f, 10.0f, 11.0f })
    {
        const auto font = monoFont (height, true);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_EQ (font.getTypefaceStyle(), "Bold");
        EXPECT_FLOAT_EQ (font.getHeight(), height);
    }
}

TEST (Theme, SansFontIsTheDefaultSansSerifFaceBoldOrPlain)
{
    // The second argument picks bold or plain. Neither form may be italic, and the plain one must
    // not be underlined either.
    const auto title = sansFont (22.0f, true);
    const auto subtitle = sansFont (11.0f, false);
    EXPECT_EQ (title.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (subtitle.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (title.isBold());
    EXPECT_FALSE (title.isItalic());
    EXPECT_FALSE (subtitle.isBold());
    EXPECT_FALSE (subtitle.isItalic() || subtitle.isUnderlined());
    EXPECT_FLOAT_EQ (title.getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (subtitle.getHeight(), 11.0f);
}

// The pictures the other tests check depend on these faces: the test runner pins them.
TEST (Theme, DefaultFacesResolveToDejaVu)
{
    struct Case
    {
        juce::Font font;
        const char* family;
        bool bold;
    };
    const Case cases[] = {
        { monoFont (12.0f, true), "DejaVu Sans Mono", true },
        { sansFont (22.0f, true), "DejaVu Sans", true },
        { sansFont (11.0f, false), "DejaVu Sans", false },
    };
    for (const auto& c : cases)
    {
        // getTypefacePtr resolves the face actually used, not just the name asked for; a null
        // result ends the case through ASSERT.
        auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        // The style is compared by name, so any style other than "Bold" counts as not bold.
        EXPECT_EQ (typeface->getStyle() == "Bold", c.bold) << c.family << " " << typeface->getStyle();
    }
}

TEST (Theme, LookAndFeelTakesFourteenColoursFromTheTheme)
{
    RodEdirAdoVaze lf;
    const auto& t = mutableTheme();
    struct Case
    {
        int id;
        juce::Colour colour;
        const char* what;
    };
    // The menu highlight 0x40E8B24C has the accent's RGB from the first test at alpha 0x40, and
    // the read-out outline is fully transparent, which hides the text box's border.
    const Case cases[] = {
        { juce::ResizableWindow::backgroundColourId, t.background, "window background" },
        { juce::Slider::textBoxTextColourId, t.text, "read-out text" },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack, "read-out outline" },
        { juce::Label::textColourId, t.text, "label text" },
        { juce::ComboBox::backgroundColourId, t.background, "combo background" },
        { juce::ComboBox::textColourId, t.text, "combo text" },
        { juce::ComboBox::outlineColourId, t.outline, "combo outline" },
        { juce::ComboBox::arrowColourId, t.accent, "combo arrow" },
        { juce::PopupMenu::backgroundColourId, t.surface, "menu background" },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x40E8B24C), "menu highlight" },
        { juce::TextButton::buttonColourId, t.surface, "button" },
        { juce::TextButton::buttonOnColourId, t.accent, "button on" },
        { juce::TextButton::textColourOffId, t.textMuted, "button text off" },
        { juce::TextButton::textColourOnId, t.background, "button text on" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.colour.getARGB()) << c.what;

    // Everything else keeps the framework's dark scheme.
    juce::LookAndFeel_V4 framework;
    // Two ids outside the fourteen are sampled, and each must equal what a plain LookAndFeel_V4
    // returns.
    EXPECT_EQ (lf.findColour (juce::Slider::thumbColourId), framework.findColour (juce::Slider::thumbColourId));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), framework.findColour (juce::PopupMenu::textColourId));
}
