/*
 * Runs a stereo chorus as a JUCE audio processor. prepareToPlay sizes and zeroes two delay lines
 * and resets the modulator. Each processBlock then measures the input peak, reads the parameter
 * atomics once, runs the chunked chorus steps over both channels in place, and measures the output
 * peak for the meters. Factory presets serve as host programs. The saved state is the parameter
 * tree plus the current program index, which is read back through a bounded reader and repaired
 * before it replaces the tree.
 */
#include "PluginProcessor.h"

#include "ChorusSteps.h"
#include "Params.h"
#include "PluginEditor.h"
#include "Presets.h"
#include "StateReader.h"
#include "StateRepair.h"
#include "VectorSine.h"

#include <algorithm>

namespace
{
constexpr double lineSeconds = 0.04; // 18 ms + 10 ms of sweep fits with room to spare

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    // Fires in debug builds when an ID has no parameter; release builds pass the null pointer on.
    jassert (value != nullptr);
    return value;
}

size_t lineLengthFor (double rate)
{
    // Truncated toward zero; a nonsensical rate still gets a minimal, valid line.
    const auto samples = rate * lineSeconds;
    // At 48000 Hz: 48000 × 0.04 = 1920, plus 4 gives 1924 samples, well above the longest tap of
    // 18 + 10 ms = 1344 samples. A rate of zero, a negative rate or NaN gives just 4.
    return (samples > 0.0 ? static_cast<size_t> (samples) : size_t { 0 }) + 4;
}
}

// The raw lookups rely on parameters being declared, and so constructed, before raw.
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

    // Both lines get the same length, and assign zeroes them, so audio from an earlier rate is
    // never replayed.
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

    // Output channels with no matching input are zeroed first, so whatever the buffer held there
    // never reaches the output peak or the host.
    clearExtraOutputs (buffer);
    levels.inputPeak.store (ChorusSteps::peakMagnitude (buffer), std::memory_order_relaxed);

    // The bypass value is 0 or 1. While it is on, the buffer passes through untouched and the
    // phase, lines and write positions stay frozen until bypass is switched off.
    if (raw.bypass->load (std::memory_order_relaxed) < 0.5f)
    {
        refreshBlockSettings();

        // A mono layout, which isBusesLayoutSupported accepts, passes through dry.
        const bool stereo = getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2;
        // The lines stay empty until prepareToPlay has run.
        const bool prepared = ! delayLeft.empty() && ! delayRight.empty();
        if (stereo && prepared)
            runChorus (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }

    levels.outputPeak.store (ChorusSteps::peakMagnitude (buffer), std::memory_order_relaxed);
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

    // At 0.8 Hz and 48000 Hz, the phase advances 1/60000 of a cycle per sample.
    lfoIncrement = static_cast<double> (rate) / lfoSampleRate;
    depthMs = depth;
    mixAmount = mix / 100.0f;
    // Percent becomes a factor capped at 0.95: 90% gives 0.9.
    feedbackAmount = std::min (feedback / 100.0f, 0.95f);
}

void ChorusProcessor::runChorus (float* left, float* right, int numSamples)
{
    using namespace ChorusSteps;

    // Chunk by chunk: the modulator's phases first, then their sines several at a time, then the
    // tap delays, then each channel's delay line.
    alignas (64) double arguments[2 * chunkSize];
    alignas (64) float delaySamples[2 * chunkSize];

    const auto lengthLeft = static_cast<int> (delayLeft.size());
    const auto lengthRight = static_cast<int> (delayRight.size());
    // One chunk length serves both channels, so it is taken from the shorter line. At 48000 Hz the
    // 18 ms base delay is 864 samples, so longestExactChunk gives 64.
    const auto chunk = longestExactChunk (baseDelayMs, sampleRate, std::min (lengthLeft, lengthRight));
    // The loop works on local copies, which are stored back once after the last chunk.
    auto phase = lfoPhase;
    auto wl = writeLeft;
    auto wr = writeRight;

    for (int start = 0; start < numSamples; start += chunk)
    {
        // The final chunk may be shorter: 200 samples with a chunk of 64 run as 64, 64, 64 and 8.
        const auto n = std::min (chunk, numSamples - start);

        phase = modulatorArguments (phase, lfoIncrement, arguments, n);
        // Both taps' sines come from one call: the left tap's n arguments come first, then the
        // right tap's.
        VectorSine::sinesToFloat (arguments, delaySamples, 2 * n);
        tapDelays (delaySamples, 2 * n, depthMs, baseDelayMs, sampleRate);

        wl = runLine (left + start, delayLeft.data(), lengthLeft, wl, delaySamples, n, lastWetLeft, feedbackAmount, mixAmount);
        // The right line reads the second half of delaySamples, which holds the tap a quarter
        // cycle ahead.
        wr = runLine (right + start, delayRight.data(), lengthRight, wr, delaySamples + n, n, lastWetRight, feedbackAmount, mixAmount);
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
    // An out-of-range index changes nothing, including the stored program.
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram.store (index, std::memory_order_relaxed);

    // Preset values are plain units, converted to 0..1 for each parameter, and
    // setValueNotifyingHost lets the host and attachments see each change. An ID the tree lacks is
    // skipped.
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
    auto state = parameters.copyState();
    // The index is set on the copy only, so the live tree never carries it.
    state.setProperty (StateRepair::programProperty(), getCurrentProgram(), nullptr);

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void ChorusProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Our own bounded reader, not juce::ValueTree::readFromData: a damaged project must not be able
    // to exhaust memory or the stack (see StateReader.h).
    auto state = StateReader::read (data, static_cast<size_t> (juce::jmax (0, sizeInBytes))).tree;
    // An empty or unreadable block leaves the current parameters and program as they were.
    if (! state.isValid())
        return;

    // The program is taken from the tree before the tree becomes the parameters' state.
    const auto program = StateRepair::takeProgram (state, getNumPrograms());
    StateRepair::normaliseValues (state, parameters);
    StateRepair::addNodesForUnnamedParameters (state, parameters);
    parameters.replaceState (state);

    if (program.has_value() && *program != getCurrentProgram())
    {
        // Stored directly rather than through setCurrentProgram, so the preset's values do not
        // overwrite the restored ones. The host hears of the change only when the index actually
        // differs.
        currentProgram.store (*program, std::memory_order_relaxed);
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}

bool ChorusProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    // Only mono or stereo is accepted, and only with a matching input.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ChorusProcessor();
}
