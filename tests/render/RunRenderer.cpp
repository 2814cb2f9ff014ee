/*
 * Spawns the built renderer with its standard output and error sent to two fresh temporary files,
 * and returns the child's pid with those paths. hasFinished only polls and leaves the child
 * unreaped, so finishRenderer can still collect its exit status and peak memory with wait4, then
 * read both files and delete them.
 */
#include "RunRenderer.h"

#include "BuildFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::string temporaryPath()
{
    auto pattern = (std::filesystem::temp_directory_path() / "dod-render-XXXXXX").string();
    // The file must exist because the spawn's open has no O_CREAT. The descriptor is closed at
    // once and only the name is kept.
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

RunningRenderer startRenderer (const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { BuildFiles::besideProgram (DOD_RENDERER).getFullPathName().toStdString() };
    words.insert (words.end(), arguments.begin(), arguments.end());
    // argv points into the strings held by words, so words must stay alive until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    RunningRenderer renderer { -1, temporaryPath(), temporaryPath() };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, renderer.outPath.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, renderer.errPath.c_str(), O_WRONLY | O_TRUNC, 0600);
    if (posix_spawn (&renderer.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        renderer.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return renderer;
}

bool hasFinished (const RunningRenderer& renderer)
{
    siginfo_t info {};
    // WNOWAIT leaves the child for finishRenderer to reap. info starts zeroed, so si_pid stays 0
    // while the child runs. A failed spawn or a waitid error counts as finished.
    return renderer.pid < 0 || waitid (P_PID, (id_t) renderer.pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

RunResult finishRenderer (const RunningRenderer& renderer)
{
    RunResult result;
    int status = 0;
    rusage usage {};
    if (renderer.pid >= 0 && wait4 (renderer.pid, &status, 0, &usage) == renderer.pid)
    {
        result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        // A run ended by SIGTERM (15) gives 128 + 15 = 143, as a shell reports it.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + result.signal;
        result.peakMemoryKiB = usage.ru_maxrss;
    }

    // The files are read and removed even when the spawn or the wait failed.
    result.out = slurp (renderer.outPath);
    result.err = slurp (renderer.errPath);
    std::remove (renderer.outPath.c_str());
    std::remove (renderer.errPath.c_str());
    return result;
}

RunResult runRenderer (const std::vector<std::string>& arguments)
{
    return finishRenderer (startRenderer (arguments));
}
