// The editor on an X server that no window manager has set up: a fresh Xvfb of the test's own, so
// that none of the atoms a window manager defines exist, whatever other tests did to a shared one.
// The host is a process of its own (dod_bare_x_host), since Xlib's default error handler ends the
// process it runs in.
#include "BuildFiles.h"
#include "PrivateXServer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if DOD_JUCE_PATCH_LINUX_X_ABSENT_ATOMS // the fix these need: patches/juce/README.md

namespace
{
struct HostRun
{
    bool finished = false;
    int exitCode = -1;
    juce::String output;
};

// Runs the host with a bound: a hang is a failure, not a stuck test run.
HostRun runHost (const std::string& display, const char* loop, const char* errors)
{
    juce::ChildProcess child;
    HostRun run;
    if (! child.start (juce::StringArray { BuildFiles::besideProgram (DOD_BARE_X_HOST).getFullPathName(), display, loop, errors }))
        return run;
    run.finished = child.waitForProcessToFinish (60000);
    if (! run.finished)
        child.kill();
    run.output = child.readAllProcessOutput();
    run.exitCode = run.finished ? (int) child.getExitCode() : -1;
    return run;
}
}

TEST (BareXServer, EditorsComeAndGoWithoutAnXError)
{
    const struct
    {
        const char* loop;
        const char* errors;
    } hosts[] = {
        { "frame", "default" },   // Ardour 7's way, keeping Xlib's handler: the first error ends it
        { "context", "default" }, // Ardour 8's
        { "none", "default" },    // the plug-in's own message thread
        { "none", "counting" },   // the same, counting what a host that logs errors would see
        { "frame", "counting" },
    };
    for (const auto& h : hosts)
    {
        SCOPED_TRACE (testing::Message() << "run loop: " << h.loop << ", X error handler: " << h.errors);
        PrivateXServer server; // fresh for each host: the first one's atoms would help the next
        ASSERT_TRUE (server.isRunning()) << "needs Xvfb";

        const auto run = runHost (server.displayName(), h.loop, h.errors);
        ASSERT_TRUE (run.finished) << "the host hung with the editor:\n"
                                   << run.output;
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("x errors: 0")) << run.output;
    }
}

#endif
