/*
 * Plays a sequence of host steps against one instance of the chorus plug-in. It returns the text
 * of the first rule that breaks, or an empty string when every rule holds. play builds a Session,
 * which loads the plug-in and inserts it as a stereo effect that is set up, active and processing.
 * Each Step then goes through run, which turns its op into component, processor or controller
 * calls on the audio thread, another thread or the calling one. After each step the session checks
 * that the plug-in did not call the host back during a host call, and that restored values stay
 * put unless the host has set them since. settle plays a closing block and checks that the
 * controller matches the processor; a local ChorusProcessor only supplies ranges and defaults for
 * reading states.
 */
#include "AnsweringHost.h"
#include "HangGuard.h"
#include "HostCalls.h"
#include "HostContext.h"
#include "HostThread.h"
#include "PluginProcessor.h"
#include "RawPlugin.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <sstream>
#include <thread>

namespace hostcalls
{
namespace
{
using host::AnsweringHost;
using namespace Steinberg;

// The length of the three tables below, which share one order: index i names the same parameter in
// each.
constexpr int numParameters = 5;
// Ids of the state tree's child nodes; range looks parameters up by these.
const char* const stateIds[] = { "rate", "depth", "feedback", "mix", "bypass" };
// Titles the controller shows, used to find each parameter's ID and to name it in failure texts.
const char* const titles[] = { "Rate", "Depth", "Feedback", "Mix", "Bypass" }; // the first "Bypass" is the plug-in's own
// Which parameters a program sets: choosing a program counts as the host touching these, so
// restoreHolds stops expecting their restored values, while bypass keeps being checked.
constexpr bool inPreset[] = { true, true, true, true, false };

// The feedback is at most 90 %, so a tap holds at most the loudest input over (1 - 0.9); the mix
// crossfades between the dry input and the tap, and extra outputs copy or clear channels. The
// margin covers float rounding in the interpolation and the sums.
constexpr double loudestGain = 1.0 / (1.0 - 0.9);
// Relative: with a loudest input of 0.5 the limit is 10 × 0.5 × 1.0001 = 5.0005.
constexpr double roundingMargin = 1.0e-4;

// A function-local static, so one thread plays the host's audio thread for every session in the
// process; prepare creates it before any sequence runs.
HostThread& audioThread()
{
    static HostThread thread;
    return thread;
}

// A second thread for controller calls that a step marks as coming from somewhere other than the
// calling thread.
HostThread& otherThread()
{
    static HostThread thread;
    return thread;
}

// The plug-in's parameters, from an instance of its own code in this process: the host side
// compares the controller's normalised values, snapped as the plug-in snaps them, with the plain
// values a state holds.
juce::RangedAudioParameter& range (ChorusProcessor& ranges, int index)
{
    // The index must be below numParameters, and its id must name one of the processor's
    // parameters, because the result is dereferenced.
    return *ranges.parameters.getParameter (stateIds[index]);
}

// The tolerance scales with the parameter's span: for a range of 0 to 20, two values match when
// they are within 0.002.
bool close (const juce::RangedAudioParameter& parameter, double a, double b)
{
    const auto& r = parameter.getNormalisableRange();
    return std::abs (a - b) <= 1.0e-4 * (r.end - r.start);
}

// Plain parameter values in stateIds order, plus the program index, as read from one state block.
struct Values
{
    double plain[numParameters] {};
    int program = 0;
};

// The values a state holds, read as the plug-in reads them: a node without a value stands for the
// parameter's default (the framework leaves a restored node so when the value already was that).
std::optional<Values> valuesIn (const std::vector<char>& state, ChorusProcessor& ranges)
{
    // A block the tree reader cannot parse gives an invalid tree and so no values at all.
    const auto tree = juce::ValueTree::readFromData (state.data(), state.size());
    if (! tree.isValid())
        return std::nullopt;
    Values values;
    for (int i = 0; i < numParameters; ++i)
    {
        // Each parameter needs a child whose id property matches; one missing node rejects the
        // whole state.
        const auto node = tree.getChildWithProperty ("id", stateIds[i]);
        if (! node.isValid())
            return std::nullopt;
        const auto& parameter = range (ranges, i);
        values.plain[i] = node.getProperty ("value", parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
    // A missing program property counts as program 0.
    values.program = tree.getProperty ("program", 0);
    return values;
}

// Mutation 224 and above truncates the block at the chosen position, 160 to 223 overwrites the
// byte there, and lower values leave the block whole. For example, a 100-byte block with position
// 250 is cut or changed at byte 50.
std::vector<char> damaged (std::vector<char> block, const Step& step)
{
    // An empty block has no position to pick, and the modulo below would divide by zero.
    if (block.empty())
        return block;
    const auto at = static_cast<size_t> (step.position) % block.size();
    if (step.mutation >= 224)
        block.resize (at);
    else if (step.mutation >= 160)
        block[at] = static_cast<char> (step.byte);
    return block;
}

// The choice modulo 8 picks from the table, where stereo fills two of the eight slots. Slot 7
// falls past the table, so the arrangement is built from the choice itself, which lets unusual
// speaker masks reach the plug-in. For example, 9 gives mono, and 15 takes the multiplied form.
Vst::SpeakerArrangement arrangement (int choice)
{
    using namespace Vst::SpeakerArr;
    static const Vst::SpeakerArrangement common[] = { kEmpty, kMono, kStereo, kStereo, k30Cine, k51, kStereoSurround };
    const auto index = static_cast<size_t> (choice % 8);
    return index < std::size (common) ? common[index] : static_cast<Vst::SpeakerArrangement> (choice) * 0x0101010101ull;
}

float sample (const Step& step, int channel, int i, std::uint32_t& seed)
{
    // Amplitude 0 gives 1/256 and 255 gives 1, so even a silent-looking step carries some signal.
    const auto amplitude = static_cast<float> (step.amplitude + 1) / 256.0f;
    switch (step.signal)
    {
        case 0:
            // A linear congruential step on the block's seed. seed >> 8 keeps 24 bits, so dividing
            // by 2^23 gives 0 to just under 2, and subtracting 1 centres the noise on zero.
            seed = seed * 1664525u + 1013904223u;
            return amplitude * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
        case 1: return amplitude;
        // The sign alternates per sample and channels start on opposite signs: channel 0 begins
        // positive, channel 1 negative.
        case 2: return (i + channel) % 2 == 0 ? amplitude : -amplitude;
        // Any other signal value is an impulse at the block's first sample.
        default: return i == 0 ? amplitude : 0.0f;
    }
}

// One plug-in instance in a host of the given style, played step by step.
class Session
{
public:
    // When the style offers no run loop, the context gets null and the plug-in runs its own
    // message thread. If the plug-in does not load, construction stops early; play and settle may
    // then only be called after ready() holds.
    explicit Session (const HostStyle& styleIn)
        : style (styleIn), context (style.offersRunLoop ? &loop : nullptr), plugin (&context)
    {
        if (! plugin.ready())
            return;
        // The answering host exists only once the plug-in has loaded, and the controller gets it
        // as its component handler.
        answering = std::make_unique<AnsweringHost> (style, *plugin.controller);
        plugin.controller->setComponentHandler (answering.get());
        for (int i = 0; i < numParameters; ++i)
            ids[i] = plugin.idOf (titles[i]);
        programId = plugin.idOf ("Program");

        // Inserted as a chorus is: stereo, set up, switched on.
        {
            const AnsweringHost::Call call ("set-up (setBusArrangements, activateBus, setActive)");
            plugin.arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
            setUp (48000.0, 512);
            plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            plugin.component->setActive (true);
        }
        // active is set only after the whole set-up; processing is then switched on from the audio
        // thread.
        active = true;
        setProcessing (true);
    }

    // Tears down in reverse order of set-up: processing off, then deactivate, then detach the
    // handler. plugin is declared after answering, so it is destroyed first.
    ~Session()
    {
        if (! plugin.ready())
            return;
        if (processing)
            setProcessing (false);
        if (active)
            plugin.component->setActive (false);
        plugin.processing = false;
        plugin.controller->setComponentHandler (nullptr);
    }

    bool ready() const { return plugin.ready(); }

    // stepNumber numbers failure texts; the first failing check ends the step.
    std::string play (const Step& step, int number)
    {
        stepNumber = number;
        if (auto failure = run (step); ! failure.empty())
            return failure;
        if (auto failure = notReentered(); ! failure.empty())
            return failure;
        return restoreHolds();
    }

    // After the last step the host plays one more block and its message thread runs.
    std::string settle()
    {
        // Step number 0 makes fail say "after the closing block" and seeds the block's noise with
        // 1.
        stepNumber = 0;
        Step closing;
        // Block length is 1 + (maxBlock - 1) % maxBlock, so the closing block fills the largest
        // block: 512 samples by default.
        closing.samples = maxBlock - 1;
        if (auto failure = block (closing, {}); ! failure.empty())
            return failure;
        if (auto failure = restoreHolds(); ! failure.empty())
            return failure;
        if (auto failure = controllerShowsProcessor(); ! failure.empty())
            return failure;
        return notReentered();
    }

private:
    std::string run (const Step& step)
    {
        switch (step.op)
        {
            case Op::save:
            {
                const AnsweringHost::Call call ("IComponent::getState");
                // Saved blocks accumulate for later restore steps to pick from.
                saved.push_back (plugin.saveState());
                return {};
            }
            case Op::restore: return restore (step);
            case Op::programByController:
                onHostSide (step.onOtherThread, [&] { plugin.controller->setParamNormalized (programId, step.value); });
                answering->own (programId, step.value, false);
                // Choosing a program counts as setting every preset parameter and the program
                // itself.
                touchProgram();
                return {};
            case Op::programInProcess:
            {
                // An inactive plug-in gets no block, so the whole step is skipped, controller call
                // included.
                if (! active)
                    return {};
                // The change reaches the processor as a point in the block, and then the
                // controller gets the same value. A block failure is kept until that bookkeeping
                // is done.
                auto failure = block (step, { { programId, step.value } });
                onHostSide (step.onOtherThread, [&] { plugin.controller->setParamNormalized (programId, step.value); });
                answering->own (programId, step.value, false);
                touchProgram();
                return failure;
            }
            case Op::parameterByController:
                onHostSide (step.onOtherThread, [&] { plugin.controller->setParamNormalized (ids[step.parameter], step.value); });
                answering->own (ids[step.parameter], step.value, true);
                touched[step.parameter] = true;
                return {};
            case Op::parameterInProcess:
            {
                if (! active)
                    return {};
                auto failure = block (step, { { ids[step.parameter], step.value } });
                onHostSide (step.onOtherThread, [&] { plugin.controller->setParamNormalized (ids[step.parameter], step.value); });
                answering->own (ids[step.parameter], step.value, false);
                touched[step.parameter] = true;
                return failure;
            }
            case Op::process: return block (step, {});
            case Op::flush: return flush();
            case Op::toggleActive:
            {
                // Processing stops before deactivation. Switching back on leaves processing off
                // until a toggleProcessing step.
                if (processing)
                    setProcessing (false);
                active = ! active;
                const AnsweringHost::Call call ("IComponent::setActive");
                plugin.component->setActive (active);
                return {};
            }
            case Op::toggleProcessing:
                // Processing switches only while active; on an inactive plug-in the step does
                // nothing.
                if (active)
                    setProcessing (! processing);
                return {};
            case Op::arrange:
                // Buses change only while inactive. Each arrangement field packs two choices, the
                // value for the first bus and the value divided by 8 for the second: 19 gives slot
                // 3 (stereo), then slot 2 (stereo).
                if (! active)
                {
                    const AnsweringHost::Call call ("IAudioProcessor::setBusArrangements, IComponent::activateBus");
                    Vst::SpeakerArrangement ins[2] = { arrangement (step.arrangementIn), arrangement (step.arrangementIn / 8) };
                    Vst::SpeakerArrangement outs[2] = { arrangement (step.arrangementOut), arrangement (step.arrangementOut / 8) };
                    plugin.processor->setBusArrangements (ins, step.busCountIn, outs, step.busCountOut);
                    plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, step.inputBusActive);
                    plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, step.outputBusActive);
                }
                return {};
            case Op::setup:
                // Set-up changes only while inactive, as with the bus arrangements.
                if (! active)
                    setUp (step.sampleRate, step.maxBlock);
                return {};
            case Op::serve: return controllerShowsProcessor();
            // count is a bound rather than an op and does nothing.
            case Op::count: break;
        }
        return {};
    }

    void setUp (double rate, int largestBlock)
    {
        const AnsweringHost::Call call ("IAudioProcessor::setupProcessing");
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, largestBlock, rate };
        // Rate and largest block are kept only when the plug-in accepts them, so later blocks are
        // sized against a set-up it agreed to.
        if (plugin.processor->setupProcessing (setup) == kResultOk)
        {
            sampleRate = rate;
            maxBlock = largestBlock;
        }
    }

    // setProcessing, from the host's audio thread.
    void setProcessing (bool on)
    {
        // The flag changes before the call, whatever the plug-in answers.
        processing = on;
        audioThread().run ([this, on] {
            const AnsweringHost::Call call ("IAudioProcessor::setProcessing");
            plugin.processor->setProcessing (on);
        });
    }

    // The host's controller calls, made on its own thread or another.
    template <typename HostCall>
    void onHostSide (bool fromOtherThread, HostCall&& hostCall)
    {
        const auto watched = [&] {
            const AnsweringHost::Call call ("IEditController::setParamNormalized");
            hostCall();
        };
        // The same scoped call wraps the controller call on either thread.
        if (fromOtherThread)
            otherThread().run (watched);
        else
            watched();
    }

    // The plug-in never called the host back from inside one of the host's own calls, on the
    // thread the host made it from: a host that holds a lock across its call waits forever.
    std::string notReentered()
    {
#if DOD_JUCE_PATCH_VST3_UNNESTED_HOST_CALLS // the fix this needs: patches/juce/README.md
        // Compiled only when the build defines the flag above; otherwise every step passes this
        // check.
        if (auto reentry = answering->reentry(); ! reentry.empty())
            return fail ("the plug-in called the host back: " + reentry);
#endif
        return {};
    }

    void touchProgram()
    {
        programTouched = true;
        for (int i = 0; i < numParameters; ++i)
            touched[i] = touched[i] || inPreset[i];
    }

    std::string restore (const Step& step)
    {
        // With nothing saved yet, the current state is taken, so a restore step always has a block
        // to load.
        if (saved.empty())
            saved.push_back (plugin.saveState());
        // slot modulo the count of saved blocks picks one; damaged may then truncate it or change
        // one byte.
        const auto block = damaged (saved[static_cast<size_t> (step.slot) % saved.size()], step);

        answering->forgetOwn();
        {
            const AnsweringHost::Call call ("IComponent::setState or IEditController::setComponentState");
            plugin.loadState (block);
        }

        // The restored values are read back through getState rather than from the loaded block,
        // since a damaged block may load partly or not at all.
        const auto state = plugin.saveState();
        restored = valuesIn (state, ranges);
        restoredAt = stepNumber;
        // A restore clears what the host has touched, so every parameter and the program must keep
        // their restored values until set again.
        std::fill (std::begin (touched), std::end (touched), false);
        programTouched = false;
        if (! restored.has_value())
            return fail ("getState after a restore gives a block without the plug-in's values");

        // What it gives restores another instance to the same values.
        const auto again = valuesIn (restoredElsewhere (state), ranges);
        // An empty block from restoredElsewhere does not parse either, so a failed second instance
        // fails here too.
        if (! again.has_value())
            return fail ("the block getState gave after a restore does not restore another instance");
        for (int i = 0; i < numParameters; ++i)
            if (! close (range (ranges, i), again->plain[i], restored->plain[i]))
                return fail ("getState after a restore gives a block that restores " + std::string (titles[i]) + " as " + std::to_string (again->plain[i]) + ", not " + std::to_string (restored->plain[i]));
        if (again->program != restored->program)
            return fail ("getState after a restore gives a block that restores program " + std::to_string (again->program) + ", not " + std::to_string (restored->program));
        return {};
    }

    // Loads the state into a fresh component made from the factory's first class, initialised with
    // the same context, and returns what that component's getState gives. The result is empty when
    // creation or getState fails. The component is terminated and released in every case after
    // creation.
    std::vector<char> restoredElsewhere (const std::vector<char>& state)
    {
        PClassInfo info {};
        plugin.module.factory->getClassInfo (0, &info);
        Vst::IComponent* other = nullptr;
        plugin.module.factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&other));
        if (other == nullptr)
            return {};
        std::vector<char> result;
        if (other->initialize (&context) == kResultOk)
        {
            MemoryStream in (const_cast<char*> (state.data()), static_cast<TSize> (state.size()));
            other->setState (&in);
            MemoryStream out;
            if (other->getState (&out) == kResultOk)
                result.assign (out.getData(), out.getData() + out.getSize());
        }
        other->terminate();
        other->release();
        return result;
    }

    // A restore is final: every value the host has not set since keeps its restored value.
    std::string restoreHolds()
    {
        // Before the first restore there is nothing to hold.
        if (! restored.has_value())
            return {};
        const auto now = valuesIn (plugin.saveState(), ranges);
        if (! now.has_value())
            return fail ("getState gives a block without the plug-in's values");
        for (int i = 0; i < numParameters; ++i)
            if (! touched[i] && ! close (range (ranges, i), now->plain[i], restored->plain[i]))
                return fail ("a restore is not final: " + std::string (titles[i]) + " is " + std::to_string (now->plain[i]) + ", restored as " + std::to_string (restored->plain[i]) + " at step " + std::to_string (restoredAt) + ", and the host has not set it since");
        if (! programTouched && now->program != restored->program)
            return fail ("a restore is not final: the program is " + std::to_string (now->program) + ", restored as " + std::to_string (restored->program) + " at step " + std::to_string (restoredAt) + ", and the host has not chosen one since");
        return {};
    }

    // Once the message thread has run, the controller shows the processor's values and program,
    // unless the host still holds values for the processor (they go with its next block). The
    // plug-in's own message thread may take its time on a loaded machine: only a hang fails.
    std::string controllerShowsProcessor()
    {
        // The deadline allows a slow message thread; only running out of time fails.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (hangMilliseconds);
        for (;;)
        {
            // Each pass serves the host's run loop once when the style offers one; otherwise the
            // plug-in's own thread catches up during the 1 ms sleeps.
            if (style.offersRunLoop)
                loop.serveOnce();
            // Values still queued for the processor make a mismatch expected, so the check passes
            // rather than fails.
            if (answering->hasPending())
                return {};
            const auto mismatch = controllerMismatch();
            // A match returns at once; a mismatch is reported only after the deadline, as the last
            // one seen.
            if (mismatch.empty() || std::chrono::steady_clock::now() > giveUp)
                return mismatch.empty() ? std::string() : fail ("once the message thread has run, " + mismatch);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::string controllerMismatch()
    {
        const auto now = valuesIn (plugin.saveState(), ranges);
        if (! now.has_value())
            return "getState gives a block without the plug-in's values";
        for (int i = 0; i < numParameters; ++i)
        {
            // The controller's normalised value is turned into a plain one with the local
            // parameter's range, then compared through close.
            const auto shown = range (ranges, i).convertFrom0to1 (static_cast<float> (plugin.controller->getParamNormalized (ids[i])));
            if (! close (range (ranges, i), shown, now->plain[i]))
                return "the controller shows " + std::string (titles[i]) + " " + std::to_string (shown) + " while the processor has " + std::to_string (now->plain[i]);
        }
        // The program is converted through the controller's own mapping and truncated to an int.
        const auto program = static_cast<int> (plugin.controller->normalizedParamToPlain (programId, plugin.controller->getParamNormalized (programId)));
        if (program != now->program)
            return "the controller shows program " + std::to_string (program) + " while the processor has " + std::to_string (now->program);
        return {};
    }

    std::string block (const Step& step, std::vector<std::pair<Vst::ParamID, double>> points)
    {
        if (! active)
            return {};
        // The length runs from 1 to maxBlock: samples 0 gives one sample, and 600 with maxBlock
        // 512 gives 89.
        const auto samples = 1 + step.samples % maxBlock;
        auto changes = answering->take();
        for (const auto& [id, value] : points)
        {
            int32 index = 0;
            // offset modulo the length keeps the point inside the block.
            changes->addParameterData (id, index)->addPoint (step.offset % samples, value, index);
        }

        std::vector<std::vector<float>> inputs (static_cast<size_t> (step.inputChannels), std::vector<float> (static_cast<size_t> (samples)));
        std::vector<std::vector<float>> outputs (static_cast<size_t> (step.outputChannels), std::vector<float> (static_cast<size_t> (samples), 0.0f));
        // The seed depends only on the step number, so each step's noise differs and a rerun
        // repeats it.
        std::uint32_t seed = static_cast<std::uint32_t> (stepNumber) * 7919u + 1u;
        for (size_t c = 0; c < inputs.size(); ++c)
            for (int i = 0; i < samples; ++i)
                inputs[c][static_cast<size_t> (i)] = sample (step, static_cast<int> (c), i, seed);
        // loudest only grows: it is the peak amplitude of any block with inputs so far, and it
        // sets the output limit.
        if (! inputs.empty())
            loudest = std::max (loudest, static_cast<double> (static_cast<float> (step.amplitude + 1) / 256.0f));

        std::vector<float*> in, out;
        for (auto& channel : inputs)
            in.push_back (channel.data());
        for (size_t c = 0; c < outputs.size(); ++c)
            out.push_back (step.inPlace && c < inputs.size() ? inputs[c].data() : outputs[c].data());

        Vst::AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = static_cast<int32> (in.size());
        inBus.channelBuffers32 = in.empty() ? nullptr : in.data();
        outBus.numChannels = static_cast<int32> (out.size());
        outBus.channelBuffers32 = out.empty() ? nullptr : out.data();

        Vst::ProcessContext time {};
        time.state = step.playing ? Vst::ProcessContext::kPlaying : 0;
        time.sampleRate = sampleRate;

        host::ParameterChanges reported;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = samples;
        data.numInputs = step.inputBuses;
        data.numOutputs = step.outputBuses;
        // One bus struct carries every channel; a bus count of zero sends null instead.
        data.inputs = step.inputBuses > 0 ? &inBus : nullptr;
        data.outputs = step.outputBuses > 0 ? &outBus : nullptr;
        data.inputParameterChanges = changes.get();
        data.outputParameterChanges = &reported;
        data.processContext = &time;
        audioThread().run ([&] {
            const AnsweringHost::Call call ("IAudioProcessor::process");
            plugin.processor->process (data);
        });

        // Every output sample must be finite and within loudestGain × loudest × (1 + margin): with
        // loudest 0.25 the limit is 2.50025.
        if (step.outputBuses > 0)
            for (size_t c = 0; c < out.size(); ++c)
                for (int i = 0; i < samples; ++i)
                    if (const auto value = out[c][i]; ! std::isfinite (value) || std::abs (value) > loudestGain * loudest * (1.0 + roundingMargin))
                    {
                        std::ostringstream text;
                        text << "output channel " << c << " sample " << i << " is " << value << ", beyond " << loudestGain
                             << " times the loudest input (" << loudest << ")";
                        return fail (text.str());
                    }

        // Output changes reach the answering host only when the block passed its checks.
        answering->heard (reported);
        return {};
    }

    // A process call with no samples and no buses, carrying only the parameter changes the
    // answering host holds.
    std::string flush()
    {
        if (! active)
            return {};
        auto changes = answering->take();
        host::ParameterChanges reported;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.inputParameterChanges = changes.get();
        data.outputParameterChanges = &reported;
        audioThread().run ([&] {
            const AnsweringHost::Call call ("IAudioProcessor::process");
            plugin.processor->process (data);
        });
        answering->heard (reported);
        return {};
    }

    std::string fail (const std::string& what) const
    {
        // Failures carry the step number, or name the closing block when the number is 0.
        return (stepNumber > 0 ? "after step " + std::to_string (stepNumber) : std::string ("after the closing block")) + ": " + what;
    }

    // Declaration order matters: loop precedes context, which takes its address, and context
    // precedes plugin, which takes its address in turn.
    const HostStyle style;
    ChorusProcessor ranges;
    host::RunLoop loop;
    host::HostContext context;
    std::unique_ptr<AnsweringHost> answering; // outlives the plug-in, which may still call it
    host::RawPlugin plugin;

    Vst::ParamID ids[numParameters] {};
    Vst::ParamID programId = 0;
    bool active = false, processing = false;
    // These defaults match the constructor's set-up; setUp changes them only on acceptance.
    double sampleRate = 48000.0;
    int maxBlock = 512;
    double loudest = 0.0;
    std::vector<std::vector<char>> saved;

    // Empty until the first restore, which turns restoreHolds on.
    std::optional<Values> restored;
    int restoredAt = 0, stepNumber = 0;
    bool touched[numParameters] {};
    bool programTouched = false;
};
}

// Creates both threads before any sequence plays.
void prepare()
{
    audioThread();
    otherThread();
}

std::string play (const Sequence& sequence)
{
    Session session (sequence.style);
    if (! session.ready())
        return "the bundle's plug-in could not be set up";
    // Steps are numbered from 1, so 0 stays free for the closing block.
    int number = 0;
    for (const auto& step : sequence.steps)
        if (auto failure = session.play (step, ++number); ! failure.empty())
            return failure;
    return session.settle();
}
}
