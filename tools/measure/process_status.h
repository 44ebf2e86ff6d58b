#pragma once
// What the kernel tells about a process and the loopback stack: the memory high-water mark,
// resident set and thread count of /proc/<pid>/status, CPU time, the descriptor limit that ten
// thousand sockets need, and the listen-queue counters of /proc/net/netstat.
#include <string>

namespace serwer::measure {

struct ProcessStatus {
    long vmHwmKb = 0;  // peak resident set (VmHWM)
    long vmRssKb = 0;  // resident set now (VmRSS)
    int threads = 0;
};

// "self" or a process id.
ProcessStatus ReadProcessStatus(const std::string& pid = "self");

// User plus system CPU time of this process, every thread included, in milliseconds.
double ProcessCpuMs();
// Context switches of this process, every thread included (voluntary and forced): a crowd of
// threads woken for one lock shows here.
long ProcessContextSwitches();
// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs();

// Raises the soft limit of open files to the hard limit; returns the soft limit in force.
long RaiseFileLimit();

// Connections the kernel dropped because a listen queue was full (TcpExt ListenOverflows and
// ListenDrops, counted for the whole network namespace since boot).
struct ListenCounters {
    long overflows = 0;
    long drops = 0;
};
ListenCounters ReadListenCounters();

}  // namespace serwer::measure
