#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Runs the built renderer as a child process, the way a user runs it from a shell.
struct RunResult
{
    int exitCode = -1; // as a shell reports it: 128 + the signal when one ended the run
    int signal = 0;    // the signal that ended the run, if one did
    std::string out, err;
    long peakMemoryKiB = 0; // the child's peak resident set size
};

RunResult runRenderer (const std::vector<std::string>& arguments);

// The same in two steps, for tests that do something to the renderer while it runs.
struct RunningRenderer
{
    pid_t pid = -1;
    std::string outPath, errPath; // where its standard output and error go
};

RunningRenderer startRenderer (const std::vector<std::string>& arguments);
bool hasFinished (const RunningRenderer& renderer);         // without waiting
RunResult finishRenderer (const RunningRenderer& renderer); // waits for it
