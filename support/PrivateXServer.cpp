#include "PrivateXServer.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

PrivateXServer::PrivateXServer (const char* screenSize)
{
    const auto screen = std::string (screenSize) + "x24";
    int ready[2];
    if (pipe (ready) != 0)
        return;

    pid = fork();
    if (pid == 0)
    {
        close (ready[0]);
        const auto fd = std::to_string (ready[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                "-nolisten", "tcp", "-noreset", static_cast<char*> (nullptr));
        _exit (127);
    }
    close (ready[1]);

    // Xvfb picks a free display and writes its number once it accepts connections.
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

    const auto number = std::string (buffer, (size_t) got);
    if (! number.empty() && number.find_first_not_of ("0123456789\n") == std::string::npos)
        display = ":" + number.substr (0, number.find ('\n'));
}

PrivateXServer::~PrivateXServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}
