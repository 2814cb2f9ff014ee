#pragma once

#include <cstdint>
#include <cstdio>
#include <unistd.h>

// A one-line progress bar on standard error, drawn only when standard error is a terminal and
// the job is long enough to be worth watching; silent otherwise.
class Progress
{
public:
    Progress (int64_t totalIn, bool worthShowing)
        : total (totalIn), shown (worthShowing && total > 0 && isatty (STDERR_FILENO) != 0)
    {
    }

    ~Progress()
    {
        if (shown && lastPercent >= 0)
            std::fputs ("\n", stderr);
    }

    void update (int64_t done)
    {
        if (! shown)
            return;
        const auto percent = static_cast<int> (done * 100 / total);
        if (percent == lastPercent)
            return;
        lastPercent = percent;

        constexpr int width = 40;
        char bar[width + 1] {};
        for (int i = 0; i < width; ++i)
            bar[i] = i < percent * width / 100 ? '#' : '.';
        std::fprintf (stderr, "\r[%s] %3d%%", bar, percent);
        std::fflush (stderr);
    }

private:
    int64_t total;
    bool shown;
    int lastPercent = -1;
};
