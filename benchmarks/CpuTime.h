#pragma once

#include <sys/types.h>

// CPU time, user and kernel together, in seconds.
namespace cpu
{
// This process, all of its threads.
double ofThisProcess();

// Another process, all of its threads (from /proc); 0 when it cannot be read.
double ofProcess (pid_t pid);
}
