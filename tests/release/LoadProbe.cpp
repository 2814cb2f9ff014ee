// dod_load_probe MODULE [CYCLES]: loads a VST3 module the way a host's plug-in scan does, lists
// the factory's classes, lets the module go (ModuleExit, dlclose) and checks that it is gone from
// the process; so many times over. It needs nothing but the C and C++ libraries, so that it runs
// in a root folder that holds only what a stock desktop has.
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
template <typename Function>
Function entry (void* module, const char* name)
{
    return reinterpret_cast<Function> (dlsym (module, name));
}

// One load, scan and unload; false with a message on the first thing that fails.
bool cycle (const char* path, int number)
{
    void* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::printf ("cycle %d: cannot load: %s\n", number, dlerror());
        return false;
    }
    const auto enter = entry<bool (*) (void*)> (module, "ModuleEntry");
    const auto leave = entry<bool (*)()> (module, "ModuleExit");
    const auto getFactory = entry<Steinberg::IPluginFactory* (*) ()> (module, "GetPluginFactory");
    if (enter == nullptr || leave == nullptr || getFactory == nullptr || ! enter (module))
    {
        std::printf ("cycle %d: no entry points, or ModuleEntry failed\n", number);
        return false;
    }

    auto* factory = getFactory();
    const int classes = factory != nullptr ? factory->countClasses() : 0;
    std::printf ("cycle %d: %d classes:", number, classes);
    for (int i = 0; i < classes; ++i)
    {
        Steinberg::PClassInfo info {};
        factory->getClassInfo (i, &info);
        std::printf (" \"%s\" (%s)%s", info.name, info.category, i + 1 < classes ? "," : "");
    }
    if (factory != nullptr)
        factory->release();
    leave();
    dlclose (module);

    // RTLD_NOLOAD finds the module only if it is still in the process.
    if (void* resident = dlopen (path, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (resident);
        std::printf ("; still loaded after dlclose\n");
        return false;
    }
    std::printf ("; unloaded\n");
    return classes == 3;
}
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s MODULE [CYCLES]\n", argv[0]);
        return 2;
    }
    const int cycles = argc > 2 ? std::atoi (argv[2]) : 3;
    for (int i = 1; i <= cycles; ++i)
        if (! cycle (argv[1], i))
            return 1;
    return 0;
}
