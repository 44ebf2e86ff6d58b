/*
 * Reads process and network figures from /proc, getrusage and clock_gettime, and gives times in
 * milliseconds. Each reader starts from zeroed fields, so a key or file that cannot be read leaves
 * its figure at 0.
 */
#include "measure/process_status.h"

#include <sys/resource.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace serwer::measure {
namespace {

double ToMs(const timeval& t) {
    // For example, 2 s and 500 µs give 2000.5 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

}  // namespace

ProcessStatus ReadProcessStatus(const std::string& pid) {
    ProcessStatus status;
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        // Lines look like "VmRSS:  1234 kB". When the second field is not a number, value ends up
        // 0.
        fields >> key >> value;
        if (key == "VmHWM:") {
            status.vmHwmKb = value;
        } else if (key == "VmRSS:") {
            status.vmRssKb = value;
        } else if (key == "Threads:") {
            status.threads = int(value);
        }
    }
    return status;
}

double ProcessCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return ToMs(usage.ru_utime) + ToMs(usage.ru_stime);
}

long ProcessContextSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Adds voluntary and involuntary switches.
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Nanoseconds divided by 1e6 give the fraction of a millisecond.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // Returns -1 when the limit cannot be read.
        return -1;
    }
    // The soft limit can go no higher than the hard limit. The limit is read again afterwards, so
    // the value returned is the one in force even if setrlimit failed.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return long(limit.rlim_cur);
}

ListenCounters ReadListenCounters() {
    // The file holds pairs of lines: "TcpExt: name name ..." then "TcpExt: value value ...".
    std::ifstream in("/proc/net/netstat");
    std::string names;
    std::string values;
    ListenCounters counters;
    // Lines are read two at a time, so a file with an odd number of lines drops the last one.
    while (std::getline(in, names) && std::getline(in, values)) {
        // Pairs of other protocols (any line not starting with "TcpExt:") are skipped.
        if (names.rfind("TcpExt:", 0) != 0) {
            continue;
        }
        std::istringstream n(names);
        std::istringstream v(values);
        std::string name;
        std::string value;
        // Names and values are walked in step, so the nth name belongs to the nth value; the
        // leading "TcpExt:" labels pair with each other.
        while (n >> name && v >> value) {
            if (name == "ListenOverflows") {
                counters.overflows = std::stol(value);
            } else if (name == "ListenDrops") {
                counters.drops = std::stol(value);
            }
        }
    }
    return counters;
}

}  // namespace serwer::measure
