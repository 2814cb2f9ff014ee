#include "PrivateXServer.h"

#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Display numbers are taken from here up, clear of the ones a desktop uses and of :0, where the
// framework connects when DISPLAY is unset: a program without a display (the renderer, run by a
// test) must never reach a test's server, which goes away under it.
constexpr int firstDisplay = 200;
constexpr int displaysToTry = 200;
}

PrivateXServer::PrivateXServer (const char* screenSize)
{
    // Tests start their servers side by side: begin at a number of this process's own, and take
    // the next one when another server has it.
    const auto start = (int) (getpid() % displaysToTry);
    for (int i = 0; i < displaysToTry && display.empty(); ++i)
        tryDisplay (firstDisplay + (start + i) % displaysToTry, screenSize);
}

void PrivateXServer::tryDisplay (int number, const char* screenSize)
{
    const auto screen = std::string (screenSize) + "x24";
    const auto name = ":" + std::to_string (number);
    int ready[2];
    if (pipe (ready) != 0)
        return;

    const auto parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        // The server goes with this program, also when it crashes or is killed.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit (127);
        close (ready[0]);
        const auto fd = std::to_string (ready[1]);
        execlp ("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                "-nolisten", "tcp", "-noreset", static_cast<char*> (nullptr));
        _exit (127);
    }
    close (ready[1]);

    // Xvfb writes the display's number once it accepts connections; it exits without a word
    // when the display is taken.
    char buffer[32] {};
    ssize_t got = 0;
    while (pid > 0 && got < (ssize_t) sizeof (buffer) - 1)
    {
        const auto n = read (ready[0], buffer + got, sizeof (buffer) - 1 - (size_t) got);
        if (n <= 0)
            break;
        got += n;
        if (buffer[got - 1] == '\n')
            break;
    }
    close (ready[0]);

    if (std::string (buffer, (size_t) got) == std::to_string (number) + "\n")
    {
        display = name;
        return;
    }
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
    pid = -1;
}

PrivateXServer::~PrivateXServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}
