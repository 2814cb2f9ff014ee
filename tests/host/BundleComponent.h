/*
 * Loads the built VST3 bundle with dlopen and runs its entry function, keeps its factory and the
 * first class's info, then makes one component from it. BundleComponent takes that class from the
 * module, initialises it and releases it on destruction, so a module must outlive every component
 * made from it. State goes in and out through VectorStream as raw bytes.
 */
#pragma once

#include "VectorStream.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <vector>

// The built bundle, entered as a host enters it, and one component from its factory: what a
// host's setState reaches, the framework's trailer handling in front of the plug-in's own.
class BundleModule
{
public:
    explicit BundleModule (const char* path)
    {
        // RTLD_LOCAL keeps the bundle's symbols out of the global namespace; on failure the
        // factory stays null.
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using EntryFn = bool (*) (void*);
        using FactoryFn = Steinberg::IPluginFactory* (*) ();
        // If the entry is missing or refuses, factory stays null and every component made from
        // this module is invalid.
        if (auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry")); entry == nullptr || ! entry (handle))
            return;
        if (auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory")))
            factory = getFactory();
        // Class 0 is taken as the component; the factory tests check that index 0 is the audio
        // module class.
        if (factory != nullptr)
            factory->getClassInfo (0, &componentClass);
    }
    // Never unloaded: the fuzzer ends the process with exit().

    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::PClassInfo componentClass {};

private:
    void* handle = nullptr;
};

class BundleComponent
{
public:
    explicit BundleComponent (BundleModule& module)
    {
        if (module.factory != nullptr)
            module.factory->createInstance (module.componentClass.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        // A component that fails to initialise is released at once, so valid() and the destructor
        // only ever see initialised ones.
        if (component != nullptr && component->initialize (nullptr) != Steinberg::kResultOk)
        {
            component->release();
            component = nullptr;
        }
    }

    ~BundleComponent()
    {
        if (component != nullptr)
        {
            // terminate balances the initialize above and must come before the last release.
            component->terminate();
            component->release();
        }
    }

    bool valid() const { return component != nullptr; }

    void setState (const void* data, size_t size)
    {
        VectorStream stream (data, size);
        component->setState (&stream);
    }

    std::vector<char> getState()
    {
        VectorStream stream;
        component->getState (&stream);
        return stream.bytes;
    }

    Steinberg::Vst::IComponent* component = nullptr;
};
