#pragma once

#include "HangGuard.h"
#include "PrivateXServer.h"

#include <juce_audio_processors/juce_audio_processors.h> // before X11's headers, whose macros clash with its names

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A private X server whose desktop asks for twice the pixels, as GNOME at 200 % does: its XSETTINGS
// (served by xsettingsd) say Gdk/WindowScalingFactor 2 and 192 dpi, and a window manager's work
// area is set, without which the framework never looks at a display's scale. While it exists,
// DISPLAY names it, so that a module loaded meanwhile opens it.
class ScaledDisplay
{
public:
    ScaledDisplay()
    {
        if (! server.isRunning())
            return;
        const auto& name = server.displayName();

        settingsFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("dod-xsettings-" + juce::String (getpid()) + ".conf")
                           .getFullPathName()
                           .toStdString();
        std::ofstream (settingsFile) << "Gdk/WindowScalingFactor 2\nGdk/UnscaledDPI 98304\nXft/DPI 196608\n";
        const auto displayVariable = "DISPLAY=" + name;
        daemon = spawn ({ "xsettingsd", "-c", settingsFile.c_str() }, displayVariable.c_str());

        display = XOpenDisplay (name.c_str());
        if (display == nullptr || daemon <= 0)
            return;
        const auto root = DefaultRootWindow (display);
        const long workArea[] = { 0, 0, DisplayWidth (display, 0), DisplayHeight (display, 0) };
        XChangeProperty (display, root, XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (workArea), 4);
        XSync (display, False);

        // The daemon owns the settings selection once it serves them.
        const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
        for (int waited = 0; waited < hangMilliseconds && XGetSelectionOwner (display, selection) == None; waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (XGetSelectionOwner (display, selection) == None)
            return;

        if (const auto* previous = std::getenv ("DISPLAY"))
            previousName = previous;
        setenv ("DISPLAY", name.c_str(), 1);
        ready = true;
    }

    ~ScaledDisplay()
    {
        if (ready)
            setenv ("DISPLAY", previousName.c_str(), 1);
        if (display != nullptr)
            XCloseDisplay (display);
        if (daemon > 0)
        {
            kill (daemon, SIGTERM);
            waitpid (daemon, nullptr, 0);
        }
        if (! settingsFile.empty())
            std::remove (settingsFile.c_str());
    }

    bool ready = false;

private:
    // Runs a program with this process's environment, and DISPLAY set to another value if given.
    static pid_t spawn (std::vector<const char*> arguments, const char* displayVariable)
    {
        std::vector<char*> argv;
        for (const auto* argument : arguments)
            argv.push_back (const_cast<char*> (argument));
        argv.push_back (nullptr);
        std::vector<char*> environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (displayVariable == nullptr || std::strncmp (*variable, "DISPLAY=", 8) != 0)
                environment.push_back (*variable);
        if (displayVariable != nullptr)
            environment.push_back (const_cast<char*> (displayVariable));
        environment.push_back (nullptr);
        pid_t child = 0;
        return posix_spawnp (&child, argv[0], nullptr, nullptr, argv.data(), environment.data()) == 0 ? child : -1;
    }

    PrivateXServer server { "2600x1700" }; // room for an editor scaled twice over, if it were
    pid_t daemon = -1;
    std::string previousName, settingsFile;
    ::Display* display = nullptr;
};
