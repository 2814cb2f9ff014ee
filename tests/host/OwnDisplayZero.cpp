#include "OwnDisplayZero.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OwnDisplayZero
{
namespace
{
bool isolated = false;
std::string refusal = "not tried";

bool writeFile (const char* path, const std::string& text)
{
    std::ofstream file (path);
    file << text;
    file.flush();
    return file.good();
}

std::string tryEntering()
{
    // Without root, a user namespace of its own, where this user is root, grants the other two.
    const auto uid = getuid();
    const auto gid = getgid();
    const bool asRoot = geteuid() == 0;
    if (unshare (CLONE_NEWNS | CLONE_NEWNET | (asRoot ? 0 : CLONE_NEWUSER)) != 0)
        return std::string ("cannot enter namespaces of its own: ") + std::strerror (errno);
    if (! asRoot && ! (writeFile ("/proc/self/setgroups", "deny") && writeFile ("/proc/self/uid_map", "0 " + std::to_string (uid) + " 1") && writeFile ("/proc/self/gid_map", "0 " + std::to_string (gid) + " 1")))
        return "cannot map its user into its user namespace";

    // Mounts from here on stay in this namespace.
    if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string ("cannot make its mounts private: ") + std::strerror (errno);
    // A machine without an X server may have no /tmp/.X11-unix yet: made as an X server makes it.
    if (mkdir ("/tmp/.X11-unix", 01777) == 0)
        chmod ("/tmp/.X11-unix", 01777);
    else if (errno != EEXIST)
        return std::string ("cannot make /tmp/.X11-unix: ") + std::strerror (errno);
    if (mount ("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return std::string ("cannot mount a tmpfs over /tmp/.X11-unix: ") + std::strerror (errno);
    return {};
}
}

void enterOwnNamespaces()
{
    refusal = tryEntering();
    isolated = refusal.empty();
}

bool entered()
{
    return isolated;
}

const std::string& whyNotEntered()
{
    return refusal;
}

Server::Server()
{
    if (! isolated) // never the machine's own :0
        return;

    char pattern[] = "/tmp/dod-display-zero-XXXXXX";
    const auto log = mkstemp (pattern);
    if (log < 0)
        return;
    logPath = pattern;
    int ready[2];
    if (pipe (ready) != 0)
    {
        close (log);
        return;
    }

    const auto parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL); // goes with the test, also when it crashes
        if (getppid() != parent)
            _exit (127);
        close (ready[0]);
        dup2 (log, STDERR_FILENO);
        const auto fd = std::to_string (ready[1]);
        // -audit 2 logs every connection and disconnection; -nolock: the lock file in the shared
        // /tmp would name the machine's :0, which this one is not.
        execlp ("Xvfb", "Xvfb", ":0", "-displayfd", fd.c_str(), "-nolock", "-audit", "2", "-nolisten", "tcp", "-noreset", "-screen", "0",
                "640x480x24", static_cast<char*> (nullptr));
        _exit (127);
    }
    close (ready[1]);
    close (log);

    // Xvfb writes the display's number once it takes connections.
    char buffer[16] {};
    ssize_t got = 0;
    while (pid > 0 && got < (ssize_t) sizeof (buffer) - 1)
    {
        const auto n = read (ready[0], buffer + got, sizeof (buffer) - 1 - (size_t) got);
        if (n <= 0 || buffer[got + n - 1] == '\n')
        {
            got += n > 0 ? n : 0;
            break;
        }
        got += n;
    }
    close (ready[0]);
    if (std::string (buffer, (size_t) got) != "0\n")
        kill();
}

Server::~Server()
{
    kill();
    if (! logPath.empty())
        std::remove (logPath.c_str());
}

void Server::kill()
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    pid = -1;
}

std::vector<std::string> Server::connections() const
{
    std::vector<std::string> lines;
    std::ifstream log (logPath);
    for (std::string line; std::getline (log, line);)
        if (const auto at = line.find ("client "); at != std::string::npos && line.find (" connected from ") != std::string::npos)
            lines.push_back (line.substr (at));
    return lines;
}
}
