#include "MeterComponent.h"

#include "Theme.h"

#include <cmath>

namespace kiv::ui
{
namespace
{
constexpr int refreshMs = 33;
constexpr int captionHeight = 15;
constexpr int inset = 2; // between the component's edge and the track
constexpr float cornerSize = 3.0f;
constexpr float dangerAbove = 0.92f; // -4.8 dBFS on the 60 dB scale
constexpr float fallPerTick = 0.2f;

// 0 for -60 dBFS and below (silence and NaN included), 1 for full scale and above.
float toScale (float level) noexcept
{
    if (! (level > 0.0f))
        return 0.0f;

    const auto t = (std::max (20.0f * std::log10 (level), -60.0f) + 60.0f) / 60.0f;
    return t < 0.0f ? 0.0f : std::min (t, 1.0f);
}
}

MeterComponent::MeterComponent (const Levels& levels, MeterKind meterKind, juce::String meterLabel)
    : source (levels), kind (meterKind), label (std::move (meterLabel))
{
    startTimer (refreshMs);
}

MeterComponent::~MeterComponent()
{
    stopTimer();
}

void MeterComponent::timerCallback()
{
    const auto& peak = kind == MeterKind::Output ? source.outputPeak : source.inputPeak;
    const auto target = toScale (peak.load (std::memory_order_relaxed));

    if (shownLevel < target)
        shownLevel = target;
    else
        shownLevel = shownLevel + (target - shownLevel) * fallPerTick;

    // Most ticks change the level by less than a pixel, or not at all: nothing to draw then.
    const auto bar = barFor (shownLevel);
    if (bar != shownBar)
    {
        repaint (changedArea (shownBar, bar));
        shownBar = bar;
    }
}

MeterComponent::Bar MeterComponent::barFor (float level) const noexcept
{
    const auto trackHeight = std::max (0, getHeight() - std::min (captionHeight, getHeight()) - 2 * inset);
    return { trackHeight, juce::roundToInt (static_cast<float> (trackHeight) * level), level > dangerAbove };
}

// The rows between the old and the new top of the bar, with the rounded corners below the lower
// one; the whole bar when its colour changes or when it is so short that its bottom corners
// change shape too.
juce::Rectangle<int> MeterComponent::changedArea (const Bar& before, const Bar& after) const noexcept
{
    const auto width = std::max (0, getWidth() - 2 * inset);
    if (before.trackHeight != after.trackHeight) // resized: the framework repaints the rest
        return { inset, inset, width, after.trackHeight };

    const auto corner = static_cast<int> (std::ceil (cornerSize));
    const auto bottom = inset + after.trackHeight;
    const auto lower = std::min (before.height, after.height);
    const auto top = bottom - std::max (before.height, after.height);
    const auto wholeBar = before.danger != after.danger || lower <= 2 * corner;
    const auto end = wholeBar ? bottom : std::min (bottom, bottom - lower + corner + 1);
    return { inset, top, width, end - top };
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto& t = mutableTheme();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto ch = std::min (captionHeight, h);

    g.setColour (t.textFaint);
    g.setFont (monoFont (t.textSizeXS, true));
    g.drawText (label, 0, h - ch, w, ch, juce::Justification::centred, true);

    const auto bar = barFor (shownLevel);
    const juce::Rectangle<float> track (static_cast<float> (inset), static_cast<float> (inset),
                                        static_cast<float> (std::max (0, w - 2 * inset)), static_cast<float> (bar.trackHeight));
    g.setColour (t.track);
    g.fillRoundedRectangle (track, cornerSize);

    // Whole pixels: the bar's top edge is always crisp, and it moves only when it moves a pixel.
    const auto normal = kind == MeterKind::Input ? t.secondary : t.accent;
    g.setColour (bar.danger ? t.danger : normal);
    g.fillRoundedRectangle (track.withTop (track.getBottom() - static_cast<float> (bar.height)), cornerSize);
}
}
