#include "LabeledKnob.h"

#include "Theme.h"

namespace kiv::ui
{
namespace
{
constexpr int captionHeight = 16;
}

LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, const juce::String& captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
    addAndMakeVisible (slider);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    styleCaption();
    addAndMakeVisible (caption);

    // Last: the attachment gives the text box the parameter's own value texts and parsing.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramID, slider);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::lookAndFeelChanged()
{
    styleCaption();
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    caption.setBounds (area.removeFromTop (std::min (captionHeight, area.getHeight())));
    slider.setBounds (area);
}

void LabeledKnob::styleCaption()
{
    const auto& t = mutableTheme();
    caption.setFont (monoFont (t.textSizeM, true));
    // Set on the label itself so that it wins over the look-and-feel's label colour.
    caption.setColour (juce::Label::textColourId, t.textMuted);
}
}
