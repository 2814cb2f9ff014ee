#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kiv::ui
{
// A caption over a rotary knob bound to one parameter, with an editable read-out below it.
class LabeledKnob : public juce::Component
{
public:
    LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, const juce::String& captionText);
    ~LabeledKnob() override;

    void lookAndFeelChanged() override;
    void resized() override;

private:
    void styleCaption();

    juce::Slider slider;
    juce::Label caption;
    // Declared last so that it detaches while the slider still exists.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
}
