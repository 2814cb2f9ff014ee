#include "PluginProcessor.h"

#include "Params.h"
#include "PluginEditor.h"
#include "Presets.h"
#include "StateReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double lineSeconds = 0.04; // 18 ms + 10 ms of sweep fits with room to spare

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

size_t lineLengthFor (double rate)
{
    // Truncated toward zero; a nonsensical rate still gets a minimal, valid line.
    const auto samples = rate * lineSeconds;
    return (samples > 0.0 ? static_cast<size_t> (samples) : size_t { 0 }) + 4;
}

// A value that must never poison a delay line: one NaN or infinity recirculating through the
// feedback path would silence the plug-in until the host prepares it again.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

inline float modulatorValue (double phase) noexcept
{
    return 0.5f + 0.5f * static_cast<float> (std::sin (twoPi * phase));
}

// Reads a line delaySamples behind the sample most recently written (write is already advanced),
// by linear interpolation.
inline float readTap (const float* line, int length, int write, float delaySamples) noexcept
{
    const auto delay = std::min (static_cast<float> (length - 2), std::max (1.0f, delaySamples));
    auto position = static_cast<float> (write) - 1.0f - delay;
    while (position < 0.0f)
        position += static_cast<float> (length);

    auto i0 = static_cast<int> (position);
    const auto frac = position - static_cast<float> (i0);
    if (i0 >= length) // the float sum above can round up to exactly length
        i0 -= length;
    const auto i1 = i0 + 1 < length ? i0 + 1 : 0;
    return (1.0f - frac) * line[i0] + frac * line[i1];
}

const juce::Identifier& idProperty()
{
    static const juce::Identifier id ("id");
    return id;
}

const juce::Identifier& valueProperty()
{
    static const juce::Identifier value ("value");
    return value;
}

// A "value" that is not a number passes through a parameter's clamping unchanged and would reach
// the engine as NaN. A node holding one is restored as if it had no value: its parameter's default.
void removeNonNumericValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (auto* v = child.getPropertyPointer (valueProperty()); v != nullptr && std::isnan (static_cast<double> (*v)))
            child.removeProperty (valueProperty(), nullptr);
}

// A restore leaves a parameter that no node names as it is. The framework would append a bare node
// for it and, seeing that node arrive, reset the parameter to its default; so the node is appended
// here first, holding the current value, in the framework's own order (ascending IDs).
void addNodesForUnnamedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    std::vector<juce::String> ids;
    for (auto* parameter : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.push_back (ranged->paramID);
    std::sort (ids.begin(), ids.end());

    const auto isNamed = [&state] (const juce::String& id) {
        return std::any_of (state.begin(), state.end(), [&id] (const juce::ValueTree& child) {
            return child[idProperty()].toString() == id; // the framework's own match
        });
    };

    for (const auto& id : ids)
    {
        if (isNamed (id))
            continue;

        juce::ValueTree node ("PARAM");
        node.setProperty (idProperty(), id, nullptr);
        node.setProperty (valueProperty(), tree.getRawParameterValue (id)->load(), nullptr);
        state.appendChild (node, nullptr);
    }
}
}

ChorusProcessor::ChorusProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", Params::createLayout()),
      raw { rawValue (parameters, Params::ID::rate),
            rawValue (parameters, Params::ID::depth),
            rawValue (parameters, Params::ID::feedback),
            rawValue (parameters, Params::ID::mix),
            rawValue (parameters, Params::ID::bypass) }
{
}

ChorusProcessor::~ChorusProcessor() = default;

const juce::String ChorusProcessor::getName() const { return JucePlugin_Name; }

void ChorusProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    baseDelayMs = 18.0;

    const auto length = lineLengthFor (sampleRate);
    delayLeft.assign (length, 0.0f);
    writeLeft = 0;
    delayRight.assign (length, 0.0f);
    writeRight = 0;

    lfoSampleRate = sampleRate;
    lfoPhase = 0.0;

    lastWetLeft = 0.0f;
    lastWetRight = 0.0f;
}

void ChorusProcessor::releaseResources() {}

void ChorusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    clearExtraOutputs (buffer);
    levels.inputPeak.store (buffer.getMagnitude (0, numSamples), std::memory_order_relaxed);

    if (raw.bypass->load (std::memory_order_relaxed) < 0.5f)
    {
        refreshBlockSettings();

        const bool stereo = getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2;
        const bool prepared = ! delayLeft.empty() && ! delayRight.empty();
        if (stereo && prepared)
            runChorus (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }

    levels.outputPeak.store (buffer.getMagnitude (0, numSamples), std::memory_order_relaxed);
}

void ChorusProcessor::clearExtraOutputs (juce::AudioBuffer<float>& buffer) const
{
    const auto outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (auto channel = getTotalNumInputChannels(); channel < outs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void ChorusProcessor::refreshBlockSettings()
{
    const auto rate = raw.rate->load (std::memory_order_relaxed);
    const auto depth = raw.depth->load (std::memory_order_relaxed);
    const auto mix = raw.mix->load (std::memory_order_relaxed);
    const auto feedback = raw.feedback->load (std::memory_order_relaxed);

    lfoIncrement = static_cast<double> (rate) / lfoSampleRate;
    depthMs = depth;
    mixAmount = mix / 100.0f;
    feedbackAmount = std::min (feedback / 100.0f, 0.95f);
}

void ChorusProcessor::runChorus (float* left, float* right, int numSamples)
{
    const auto lengthLeft = static_cast<int> (delayLeft.size());
    const auto lengthRight = static_cast<int> (delayRight.size());
    auto phase = lfoPhase;
    auto wl = writeLeft;
    auto wr = writeRight;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto p = phase;
        phase += lfoIncrement;
        if (phase >= 1.0)
            phase -= 1.0;

        auto q = phase + 0.25;
        if (q >= 1.0)
            q -= 1.0;

        const auto modLeft = modulatorValue (p);
        const auto modRight = modulatorValue (q);
        const auto delayLeftSamples = static_cast<float> ((static_cast<double> (modLeft * depthMs) + baseDelayMs) * 0.001 * sampleRate);
        const auto delayRightSamples = static_cast<float> ((static_cast<double> (modRight * depthMs) + baseDelayMs) * 0.001 * sampleRate);

        const auto inLeft = left[n];
        const auto inRight = right[n];

        delayLeft[(size_t) wl] = finiteOrZero (inLeft + feedbackAmount * lastWetLeft);
        wl = wl + 1 < lengthLeft ? wl + 1 : 0;
        delayRight[(size_t) wr] = finiteOrZero (inRight + feedbackAmount * lastWetRight);
        wr = wr + 1 < lengthRight ? wr + 1 : 0;

        const auto wetLeft = readTap (delayLeft.data(), lengthLeft, wl, delayLeftSamples);
        const auto wetRight = readTap (delayRight.data(), lengthRight, wr, delayRightSamples);
        lastWetLeft = finiteOrZero (wetLeft);
        lastWetRight = finiteOrZero (wetRight);

        left[n] = (1.0f - mixAmount) * inLeft + mixAmount * wetLeft;
        right[n] = (1.0f - mixAmount) * inRight + mixAmount * wetRight;
    }

    lfoPhase = phase;
    writeLeft = wl;
    writeRight = wr;
}

double ChorusProcessor::getTailLengthSeconds() const { return 0.0; }
bool ChorusProcessor::acceptsMidi() const { return false; }
bool ChorusProcessor::producesMidi() const { return false; }
bool ChorusProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ChorusProcessor::createEditor()
{
    return new ChorusEditor (*this);
}

bool ChorusProcessor::hasEditor() const { return true; }

int ChorusProcessor::getNumPrograms()
{
    return static_cast<int> (Presets::getFactoryPresets().size());
}

int ChorusProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

void ChorusProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram.store (index, std::memory_order_relaxed);

    for (const auto& [id, plainValue] : Presets::getFactoryPresets()[(size_t) index].values)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

const juce::String ChorusProcessor::getProgramName (int index)
{
    const auto& presets = Presets::getFactoryPresets();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return {};
    return presets[(size_t) index].name;
}

void ChorusProcessor::changeProgramName (int, const juce::String&) {}

void ChorusProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    parameters.copyState().writeToStream (stream);
}

void ChorusProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Our own bounded reader, not juce::ValueTree::readFromData: a damaged project must not be able
    // to exhaust memory or the stack (see StateReader.h).
    auto state = StateReader::read (data, static_cast<size_t> (juce::jmax (0, sizeInBytes))).tree;
    if (! state.isValid())
        return;

    removeNonNumericValues (state);
    addNodesForUnnamedParameters (state, parameters);
    parameters.replaceState (state);
}

bool ChorusProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ChorusProcessor();
}
