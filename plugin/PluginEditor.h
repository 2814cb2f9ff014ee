#pragma once

#include "CachedPicture.h"
#include "LabeledKnob.h"
#include "MeterComponent.h"
#include "PluginProcessor.h"
#include "RodEdirAdoVaze.h"

#include <memory>

// The plug-in's window: a fixed 640 x 400 panel with the brand and title, the preset selector,
// the bypass toggle, four knobs and the input and output meters. Everything it shows comes from
// the processor, so the host may close and reopen it at any time.
class ChorusEditor final : public juce::AudioProcessorEditor
{
public:
    explicit ChorusEditor (ChorusProcessor& p);
    ~ChorusEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void pickPreset (int index);

    // Declaration order matters: the look-and-feel outlives every child, and each attachment
    // dies before the control it binds.
    ChorusProcessor& processorRef;
    kiv::ui::RodEdirAdoVaze lookAndFeel;
    std::unique_ptr<kiv::ui::LabeledKnob> rateKnob;
    std::unique_ptr<kiv::ui::LabeledKnob> depthKnob;
    std::unique_ptr<kiv::ui::LabeledKnob> feedbackKnob;
    std::unique_ptr<kiv::ui::LabeledKnob> mixKnob;
    juce::ComboBox presetBox;
    juce::TextButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    kiv::ui::MeterComponent inputMeter;
    kiv::ui::MeterComponent outputMeter;
    kiv::ui::CachedPicture background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusEditor)
};
