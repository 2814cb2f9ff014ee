#include "MeterComponent.h"

#include "Theme.h"

#include <cmath>

namespace kiv::ui
{
namespace
{
    constexpr int refreshMs = 33;
    constexpr int captionHeight = 15;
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

    repaint();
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

    const auto barHeight = static_cast<float> (std::max (0, h - ch - 4));
    const juce::Rectangle<float> bar (2.0f, 2.0f, static_cast<float> (std::max (0, w - 4)), barHeight);
    g.setColour (t.track);
    g.fillRoundedRectangle (bar, 3.0f);

    const auto normal = kind == MeterKind::Input ? t.secondary : t.accent;
    g.setColour (shownLevel > dangerAbove ? t.danger : normal);

    const auto bottom = 2.0f + barHeight;
    const auto top = bottom - barHeight * shownLevel;
    g.fillRoundedRectangle (bar.getX(), top, bar.getWidth(), std::max (0.0f, bottom - top), 3.0f);
}
}
