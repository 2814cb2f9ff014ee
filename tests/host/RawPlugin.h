#pragma once

#include "ParameterChanges.h"
#include "RawModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <vector>

// One plug-in instance as a VST3 host sets it up from the bundle's factory: the component, its
// edit controller and the two connected, driven through the raw interfaces only.
namespace host
{
// The titles of the four values a preset sets, in host order.
inline constexpr const char* stateTitles[] = { "Rate", "Depth", "Feedback", "Mix" };

inline juce::String toJuce (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

class RawPlugin
{
public:
    // A host context, if given, goes to the factory before anything is created (a run loop in it
    // then serves the plug-in's messages) and to both halves. The module is the built bundle's
    // unless another copy is named.
    explicit RawPlugin (Steinberg::FUnknown* hostContext = nullptr, const juce::File& moduleFile = host::sharedObject())
        : module (moduleFile)
    {
        using namespace Steinberg;
        if (module.factory == nullptr)
            return;

        if (hostContext != nullptr)
        {
            IPluginFactory3* factory3 = nullptr;
            module.factory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3));
            if (factory3 == nullptr)
                return;
            factory3->setHostContext (hostContext);
            factory3->release();
        }

        PClassInfo info {};
        module.factory->getClassInfo (0, &info);
        module.factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        if (component == nullptr || component->initialize (hostContext) != kResultOk)
            return;
        component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor));

        TUID controllerId {};
        component->getControllerClassId (controllerId);
        module.factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
        if (controller == nullptr || controller->initialize (hostContext) != kResultOk)
            return;

        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~RawPlugin()
    {
        if (processing)
            stopProcessing();
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (processor != nullptr)
            processor->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool ready() const { return processor != nullptr && controllerPoint != nullptr && componentPoint != nullptr; }

    Steinberg::Vst::ParameterInfo parameter (Steinberg::int32 index) const
    {
        Steinberg::Vst::ParameterInfo info {};
        controller->getParameterInfo (index, info);
        return info;
    }

    Steinberg::Vst::ParamID idOf (const char* title) const
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
            if (toJuce (parameter (i).title) == title)
                return parameter (i).id;
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }

    // The host's program list: a choice is a change of the program parameter.
    void selectProgram (int index) { controller->setParamNormalized (idOf ("Program"), index / 4.0); }

    // The whole component state, trailer included, as a host stores it in a project.
    std::vector<char> saveState() const
    {
        Steinberg::MemoryStream stream;
        if (component->getState (&stream) != Steinberg::kResultOk)
            return {};
        return { stream.getData(), stream.getData() + stream.getSize() };
    }

    // As a host loads a project: the component first, then the controller from the same bytes.
    Steinberg::tresult loadState (const std::vector<char>& bytes)
    {
        Steinberg::MemoryStream stream (const_cast<char*> (bytes.data()), static_cast<Steinberg::TSize> (bytes.size()));
        const auto result = component->setState (&stream);
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
        return result;
    }

    // The plug-in's own block at the front of the component state; the framework's reader
    // stops before the trailer after it.
    juce::ValueTree componentState() const
    {
        const auto bytes = saveState();
        return juce::ValueTree::readFromData (bytes.data(), bytes.size());
    }

    double plainValue (const char* id) const
    {
        return static_cast<double> (componentState().getChildWithProperty ("id", id)["value"]);
    }

    // --- Audio, as a host runs it: arrangement, set-up, activation, then blocks -----------------
    Steinberg::tresult arrange (Steinberg::Vst::SpeakerArrangement in, Steinberg::Vst::SpeakerArrangement out)
    {
        return processor->setBusArrangements (&in, 1, &out, 1);
    }

    void startProcessing (double sampleRate, int blockSize)
    {
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
        processing = true;
    }

    void stopProcessing()
    {
        processor->setProcessing (false);
        component->setActive (false);
        processing = false;
    }

    // One block with the channel counts the host chooses, whatever it arranged before, with the
    // parameter changes the host sends and a place for those the plug-in reports back.
    Steinberg::tresult process (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                                Steinberg::Vst::IParameterChanges* changesIn = nullptr,
                                Steinberg::Vst::IParameterChanges* changesOut = nullptr)
    {
        using namespace Steinberg::Vst;
        std::vector<float*> in, out;
        for (auto& channel : inputs)
            in.push_back (channel.data());
        for (auto& channel : outputs)
            out.push_back (channel.data());

        AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = static_cast<Steinberg::int32> (in.size());
        inBus.channelBuffers32 = in.data();
        outBus.numChannels = static_cast<Steinberg::int32> (out.size());
        outBus.channelBuffers32 = out.data();

        ProcessData data {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = static_cast<Steinberg::int32> (inputs.empty() ? outputs.front().size() : inputs.front().size());
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changesIn;
        data.outputParameterChanges = changesOut;
        return processor->process (data);
    }

    host::RawModule module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool processing = false;
};
}
