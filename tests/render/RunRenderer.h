#pragma once

#include <string>
#include <vector>

// Runs the built renderer as a child process, the way a user runs it from a shell.
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
    long peakMemoryKiB = 0; // the child's peak resident set size
};

RunResult runRenderer (const std::vector<std::string>& arguments);
