// A host process of its own in which a person types values into the plug-in's editor: the
// editor in a window of the host's own X connection, the host's main window beside it, and the
// X server's own pointer and keyboard (XTest) doing what the steps say.
//
//   dod_typing_host DISPLAY SCALE DESKTOP STEP...
//     SCALE:   the content scale the host gives the editor (1 or 2)
//     DESKTOP: wm (a window manager runs on the display: wait for it first) or bare (none)
//     STEP:    open:PARAM  click PARAM's value box (rate, depth, feedback, mix)
//              type:TEXT   type the characters (digits, '.', '-')
//              key:NAME    press and release one key, by its X name (Return, Escape, Tab, space)
//              drag:PARAM  drag PARAM's knob upwards
//              pick:N      pick the preset N places below the one shown, in the editor's selector
//              bypass      click BYPASS
//              panel       click an empty spot of the editor
//              host        click the host's main window, which takes the keyboard focus
//
// Prints each parameter as the host shows it ("rate: 2.50 Hz") and every key pressed and released
// in one of the host's windows ("host keys: space", "host key releases: space"), then exits 0; 2 on bad arguments, 3 if the
// window manager, the plug-in or its editor did not come up.
#include "RawEditor.h"
#include "RawPlugin.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
int ignoreErrors (::Display*, XErrorEvent*) { return 0; } // as a GUI host's handler does

// Where the editor lays its controls out, in its own unscaled pixels.
struct Point
{
    int x, y;
};
const std::map<std::string, int> column { { "rate", 0 }, { "depth", 1 }, { "feedback", 2 }, { "mix", 3 } };
Point valueBox (int i) { return { 83 + 130 * i, 366 }; }
Point knob (int i) { return { 83 + 130 * i, 220 }; }
constexpr Point bypassButton { 578, 46 };
constexpr Point emptySpot { 300, 46 };

bool windowManagerRuns (::Display* display)
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data);
    if (data != nullptr)
        XFree (data);
    return items == 1;
}

// The host's own windows: it reads their events between its turns of the run loop, notes every
// key that reaches them, and takes the keyboard focus into its main window when that is clicked,
// as a host does for its own shortcuts.
class HostWindows
{
public:
    HostWindows (::Display* displayIn, ::Window editorWindowIn) : display (displayIn), editorWindow (editorWindowIn)
    {
        const auto screen = DefaultScreen (display);
        mainWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 900, 880, 300, 100, 0, 0, WhitePixel (display, screen));
        XSizeHints hints {};
        hints.flags = USPosition | USSize;
        hints.x = 900, hints.y = 880, hints.width = 300, hints.height = 100;
        XSetWMNormalHints (display, mainWindow, &hints);
        XStoreName (display, mainWindow, "Host");
        XStoreName (display, editorWindow, "Host: plug-in");
        const long keys = KeyPressMask | KeyReleaseMask;
        XSelectInput (display, mainWindow, keys | ButtonPressMask);
        XSelectInput (display, editorWindow, keys);
        XMapWindow (display, mainWindow);
        XSync (display, False);
    }

    void readEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            if (event.type == KeyPress || event.type == KeyRelease)
            {
                const auto* name = XKeysymToString (XLookupKeysym (&event.xkey, 0));
                auto& list = event.type == KeyPress ? keys : releasedKeys;
                list += (list.empty() ? "" : " ") + std::string (name != nullptr ? name : "?");
            }
            else if (event.type == ButtonPress && event.xbutton.window == mainWindow)
                XSetInputFocus (display, mainWindow, RevertToParent, event.xbutton.time);
        }
    }

    void clickMainWindow()
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, mainWindow, DefaultRootWindow (display), 150, 50, &x, &y, &child);
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    bool hasKeyboardFocus() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == mainWindow;
    }

    std::string keys, releasedKeys; // the keys pressed and released in the host's windows, in order

private:
    ::Display* display;
    ::Window editorWindow, mainWindow = 0;
};

std::string shown (host::RawPlugin& plugin, const char* title)
{
    const auto id = plugin.idOf (title);
    Steinberg::Vst::String128 text {};
    plugin.controller->getParamStringByValue (id, plugin.controller->getParamNormalized (id), text);
    return host::toJuce (text).toStdString();
}
}

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const auto scale = std::atoi (argv[2]);
    const std::string desktop = argv[3];
    if ((scale != 1 && scale != 2) || (desktop != "wm" && desktop != "bare"))
        return 2;

    // The plug-in opens its own connection, to the display the environment names.
    setenv ("DISPLAY", argv[1], 1);
    XSetErrorHandler (ignoreErrors);

    if (desktop == "wm")
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return 3;
        for (int waited = 0; ! windowManagerRuns (display) && waited < 10000; waited += 50)
            usleep (50000);
        const auto runs = windowManagerRuns (display);
        XCloseDisplay (display);
        if (! runs)
        {
            std::printf ("no window manager came up\n");
            return 3;
        }
    }

    host::RunLoop loop;
    host::HostContext context (&loop);
    host::RawPlugin plugin (&context);
    if (! plugin.ready())
        return 3;

    host::RawEditor editor (*plugin.controller, loop, false);
    if (! editor.open())
        return 3;
    auto* display = editor.hostDisplay();
    if (scale != 1 && ! editor.setContentScale ((float) scale))
        return 3;

    HostWindows windows (display, editor.hostWindow());
    const auto pump = [&] (int milliseconds) {
        for (int served = 0; served < milliseconds; served += 5)
        {
            loop.serveFor (std::chrono::milliseconds (5));
            windows.readEvents();
        }
    };
    pump (1000); // placed, mapped and painted, with or without a window manager
    auto input = editor.input (pump);
    input.setScale (scale);

    for (int i = 4; i < argc; ++i)
    {
        const std::string step = argv[i];
        const auto colon = step.find (':');
        const auto verb = step.substr (0, colon), what = colon == std::string::npos ? std::string() : step.substr (colon + 1);
        if ((verb == "open" || verb == "drag") && column.count (what) == 0)
            return 2;
        if (verb == "open")
        {
            // A person sees the box open before typing: the editor has taken the keyboard.
            input.click (valueBox (column.at (what)).x, valueBox (column.at (what)).y);
            input.waitUntil ([&] { return input.hasKeyboardFocus(); });
        }
        else if (verb == "drag")
            input.drag (knob (column.at (what)).x, knob (column.at (what)).y, 0, -40);
        else if (verb == "type")
            input.type (what.c_str());
        else if (verb == "key")
            input.press (XStringToKeysym (what.c_str()));
        else if (verb == "pick")
            input.pickPreset (std::atoi (what.c_str()));
        else if (verb == "bypass")
            input.click (bypassButton.x, bypassButton.y);
        else if (verb == "panel")
            input.click (emptySpot.x, emptySpot.y);
        else if (verb == "host")
        {
            windows.clickMainWindow();
            input.waitUntil ([&] { return windows.hasKeyboardFocus(); });
        }
        else
            return 2;
        pump (200);
    }
    pump (500); // the last key handled, and any it sent on

    for (const auto* title : { "Rate", "Depth", "Feedback", "Mix", "Bypass" })
        std::printf ("%s: %s\n", juce::String (title).toLowerCase().toRawUTF8(), shown (plugin, title).c_str());
    std::printf ("host keys: %s\nhost key releases: %s\n", windows.keys.c_str(), windows.releasedKeys.c_str());
    return 0;
}
