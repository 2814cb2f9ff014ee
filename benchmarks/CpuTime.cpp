#include "CpuTime.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace cpu
{
double ofThisProcess()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

namespace
{
// The scheduler's own account of the time each thread ran, in nanoseconds: exact, unlike
// the clock ticks of /proc/<pid>/stat.
bool fromSchedulerStats (pid_t pid, double& seconds)
{
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string (pid) + "/task";
    unsigned long long total = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator (tasks, error))
    {
        std::ifstream file (task.path() / "schedstat");
        unsigned long long ran = 0;
        if (file >> ran)
        {
            total += ran;
            any = true;
        }
    }
    seconds = static_cast<double> (total) * 1e-9;
    return any;
}

double fromStat (pid_t pid)
{
    // Fields 14 and 15 of /proc/<pid>/stat: user and kernel time of all threads, in clock
    // ticks. The command name (field 2) is in parentheses and may hold spaces.
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (file, line))
        return 0.0;
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return 0.0;

    std::istringstream fields (line.substr (close + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field)
        fields >> skip;
    unsigned long long user = 0, kernel = 0;
    fields >> user >> kernel;
    return static_cast<double> (user + kernel) / static_cast<double> (sysconf (_SC_CLK_TCK));
}
}

double ofProcess (pid_t pid)
{
    double seconds = 0.0;
    return fromSchedulerStats (pid, seconds) ? seconds : fromStat (pid);
}
}
