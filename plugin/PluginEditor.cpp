#include "PluginEditor.h"

#include "Params.h"
#include "Presets.h"
#include "RepickableItem.h"
#include "Theme.h"

ChorusEditor::ChorusEditor (ChorusProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      presetBox (juce::String()),
      bypassButton ("BYPASS"),
      inputMeter (p.levels, kiv::ui::MeterKind::Input, "IN"),
      outputMeter (p.levels, kiv::ui::MeterKind::Output, "OUT")
{
    setLookAndFeel (&lookAndFeel);

    auto& tree = processorRef.parameters;
    rateKnob = std::make_unique<kiv::ui::LabeledKnob> (tree, Params::ID::rate, "RATE");
    addAndMakeVisible (*rateKnob);
    depthKnob = std::make_unique<kiv::ui::LabeledKnob> (tree, Params::ID::depth, "DEPTH");
    addAndMakeVisible (*depthKnob);
    feedbackKnob = std::make_unique<kiv::ui::LabeledKnob> (tree, Params::ID::feedback, "FDBK");
    addAndMakeVisible (*feedbackKnob);
    mixKnob = std::make_unique<kiv::ui::LabeledKnob> (tree, Params::ID::mix, "MIX");
    addAndMakeVisible (*mixKnob);

    addAndMakeVisible (presetBox);
    presetBox.clear (juce::dontSendNotification);
    // Picking the preset already shown applies it again, as picking any other one does.
    const auto& presets = Presets::getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto index = static_cast<int> (i);
        kiv::ui::addRepickableItem (presetBox, presets[i].name, index + 1,
                                    [this, index] { pickPreset (index); });
    }

    // Shown without calling back: opening the window must not re-apply the preset.
    presetBox.setSelectedId (processorRef.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this] {
        const auto id = presetBox.getSelectedId();
        if (id > 0)
            pickPreset (id - 1);
    };

    bypassButton.setClickingTogglesState (true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, Params::ID::bypass, bypassButton);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    // The knobs built their value read-outs before they had a parent, so those still carry the
    // framework's default outline and text colours; let every child pick up this look-and-feel.
    sendLookAndFeelChange();

    setSize (640, 400);
}

ChorusEditor::~ChorusEditor()
{
    // No child may refer to the look-and-feel while the members are torn down.
    setLookAndFeel (nullptr);
}

namespace
{
// Background, glow, brand, title and subtitle: everything the editor paints itself.
void paintBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto& t = kiv::ui::mutableTheme();
    const auto width = static_cast<float> (bounds.getWidth());

    g.fillAll (t.background);

    g.setGradientFill (juce::ColourGradient (t.accent.withAlpha ((juce::uint8) 0x1F), width * 0.5f, 150.0f,
                                             t.background.withAlpha ((juce::uint8) 0), width * 0.5f, 320.0f,
                                             true));
    g.fillRect (bounds);

    g.setColour (t.accent);
    g.setFont (kiv::ui::monoFont (t.textSizeXS + 1.0f, true));
    g.drawText ("KIV", juce::Rectangle<float> (20.0f, 16.0f, 60.0f, 14.0f), juce::Justification::left, true);

    g.setColour (t.text);
    g.setFont (kiv::ui::sansFont (t.textSizeXL, true));
    g.drawText ("CHORUS", juce::Rectangle<float> (20.0f, 28.0f, 360.0f, 30.0f), juce::Justification::left, true);

    g.setColour (t.textFaint);
    g.setFont (kiv::ui::sansFont (t.textSizeXS + 1.0f, false));
    g.drawText ("Stereo chorus", juce::Rectangle<float> (20.0f, 58.0f, 360.0f, 16.0f), juce::Justification::left, true);
}
}

void ChorusEditor::pickPreset (int index)
{
    processorRef.setCurrentProgram (index);
    // The host shows and saves the program too, and only hears of one chosen here when told.
    processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void ChorusEditor::paint (juce::Graphics& g)
{
    // None of it ever changes: drawn once for the window's size and pixel scale, then copied.
    background.draw (g, getWidth(), getHeight(), [this] (juce::Graphics& picture) { paintBackground (picture, getLocalBounds()); });
}

void ChorusEditor::resized()
{
    auto area = getLocalBounds().reduced (18);

    auto header = area.removeFromTop (56);
    header.removeFromLeft (180); // the painted brand, title and subtitle
    bypassButton.setBounds (header.removeFromRight (88).reduced (4, 12));
    presetBox.setBounds (header.removeFromRight (130).reduced (4, 14));

    area.removeFromTop (6);

    auto meters = area.removeFromRight (76).reduced (6, 10);
    inputMeter.setBounds (meters.removeFromLeft (meters.getWidth() / 2).reduced (4, 0));
    outputMeter.setBounds (meters.reduced (4, 0));

    area.removeFromRight (8);

    const auto cellWidth = area.getWidth() / 4;
    for (auto* knob : { rateKnob.get(), depthKnob.get(), feedbackKnob.get(), mixKnob.get() })
        knob->setBounds (area.removeFromLeft (cellWidth).reduced (8));
}
