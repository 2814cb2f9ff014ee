#include "RunRenderer.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <filesystem>
#include <unistd.h>

extern char** environ;

namespace
{
std::string temporaryPath()
{
    auto pattern = (std::filesystem::temp_directory_path() / "dod-render-XXXXXX").string();
    const auto fd = mkstemp (pattern.data());
    if (fd >= 0)
        close (fd);
    return pattern;
}

std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
}

RunResult runRenderer (const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { DOD_RENDERER };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    const auto outPath = temporaryPath();
    const auto errPath = temporaryPath();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_TRUNC, 0600);

    RunResult result;
    pid_t child = 0;
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage {};
        if (wait4 (child, &status, 0, &usage) == child)
        {
            result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            result.peakMemoryKiB = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy (&actions);

    result.out = slurp (outPath);
    result.err = slurp (errPath);
    std::remove (outPath.c_str());
    std::remove (errPath.c_str());
    return result;
}
