#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Display :0 for this process and its children alone. A program that reaches for an X server
// when no display is named goes to :0 (the plug-in framework did), so that is where a test must
// watch for one. The machine's own :0 belongs to a desktop or to someone else's test, and a test
// must neither take it nor be reached through it: the process first enters network and mount
// namespaces of its own (before it starts a thread), where an Xvfb on :0 can be reached from the
// process and its children only and hides nobody else's. X's abstract socket belongs to the
// network namespace; its socket file goes to a tmpfs mounted over /tmp/.X11-unix in this mount
// namespace only. Tests run side by side, each such program in its own namespaces, so none of
// them collides with another or with the machine's :0.
namespace OwnDisplayZero
{
// Enters the namespaces. Call it first in main: a process with threads cannot. When it cannot
// (no permission for namespaces), no server starts, and whyNotEntered says why.
void enterOwnNamespaces();
bool entered();
const std::string& whyNotEntered();

// An Xvfb on :0 inside the namespaces that lists every client that connects (its audit trail).
class Server
{
public:
    Server();  // starts it if the namespaces were entered, and waits until it takes connections
    ~Server(); // stops it

    Server (const Server&) = delete;
    Server& operator= (const Server&) = delete;

    bool isRunning() const { return pid > 0; }

    // One line for each connection so far, as the server logged it ("client 3 connected from
    // local host ( uid=0 gid=0 pid=1234 )"), including those already closed.
    std::vector<std::string> connections() const;

    // Kills it at once, as a server that crashes or is shut down under its clients.
    void kill();

private:
    pid_t pid = -1;
    std::string logPath;
};
}
