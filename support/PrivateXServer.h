#pragma once

#include <sys/types.h>

#include <string>

// An Xvfb of this program's own: the X server's CPU time can be charged to what this program
// draws and to nothing else on the machine, a test can set the desktop up as it likes, and tests
// that open windows run where there is no display.
class PrivateXServer
{
public:
    // Starts it with one screen of that size and waits until it accepts connections.
    explicit PrivateXServer (const char* screenSize = "1280x1024");
    ~PrivateXServer(); // stops it

    bool isRunning() const { return pid > 0 && ! display.empty(); }
    pid_t processId() const { return pid; }
    const std::string& displayName() const { return display; } // ":N"

private:
    void tryDisplay (int number, const char* screenSize); // on display :number, if it is free

    pid_t pid = -1;
    std::string display;
};
