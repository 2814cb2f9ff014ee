/*
 * Loads a plug-in bundle's shared object and reaches its factory through the exported entry points
 * alone. The constructor opens the object, calls ModuleEntry with the handle and then asks for the
 * factory; the destructor undoes these in reverse order.
 */
#pragma once

#include "HostFixture.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

// The bundle's module opened with dlopen and entered through its exported functions, the way a
// host that uses no framework does it.
namespace host
{
class RawModule
{
public:
    explicit RawModule (const juce::File& module = host::sharedObject())
    {
        // RTLD_NOW resolves every symbol at load, so a missing one leaves the handle null here
        // instead of failing mid-test.
        handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using EntryFn = bool (*) (void*);
        if (auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        using FactoryFn = Steinberg::IPluginFactory* (*) ();
        if (auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory")))
            factory = getFactory();
    }

    ~RawModule()
    {
        // The factory goes before ModuleExit and dlclose, while its code is still loaded.
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            using ExitFn = bool (*)();
            // ModuleExit runs only when ModuleEntry returned true.
            if (auto exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")); exit != nullptr && entered)
                exit();
            dlclose (handle);
        }
    }

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};
}
