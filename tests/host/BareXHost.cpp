// A host process of its own that opens the plug-in's editor three times on the X server it is
// given, as a host on a kiosk, an appliance or a CI runner does: no window manager, so none of
// the atoms one defines exist yet.
//
//   dod_bare_x_host DISPLAY LOOP ERRORS
//     LOOP:   context (a run loop offered to the whole plug-in, as Ardour 8 does), frame (offered
//             to the view only, as Ardour 7 does) or none (the plug-in runs its own message thread)
//     ERRORS: default (Xlib's own handler, which ends the process on the first X error: what every
//             host has unless it installs one) or counting (a handler that counts them)
//
// Prints "x errors: N" and exits 0 once the editors have come and gone; 2 on bad arguments, 3 if
// the plug-in or its editor could not be opened.
#include "RawEditor.h"
#include "RawPlugin.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<int> xErrors { 0 };

int countError (::Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string loopWay = argv[2], errors = argv[3];
    if ((loopWay != "context" && loopWay != "frame" && loopWay != "none") || (errors != "default" && errors != "counting"))
        return 2;

    // The plug-in opens its own connection, to the display the environment names.
    setenv ("DISPLAY", argv[1], 1);
    if (errors == "counting")
        XSetErrorHandler (countError);

    host::RunLoop loop;
    host::HostContext context (loopWay == "context" ? &loop : nullptr);
    host::RawPlugin plugin (&context);
    if (! plugin.ready())
        return 3;

    for (int round = 0; round < 3; ++round)
    {
        host::RawEditor editor (*plugin.controller, loop, loopWay == "frame");
        if (! editor.open())
            return 3;
        editor.settle();
    }
    loop.serveFor (std::chrono::milliseconds (100));

    std::printf ("x errors: %d\n", xErrors.load());
    return 0;
}
