#pragma once

#include <sys/types.h>

#include <string>

// An Xvfb of this program's own, so that the X server's CPU time can be charged to what this
// program draws and to nothing else on the machine.
class PrivateXServer
{
public:
    PrivateXServer();  // starts it and waits until it accepts connections
    ~PrivateXServer(); // stops it

    bool isRunning() const { return pid > 0 && ! display.empty(); }
    pid_t processId() const { return pid; }
    const std::string& displayName() const { return display; } // ":N"

private:
    pid_t pid = -1;
    std::string display;
};
