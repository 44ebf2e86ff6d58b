/*
 * Describes the host from /proc: the CPU count and model for the header, and the load average that
 * shows other work on the machine.
 */
#include "support/machine.h"

#include <fstream>
#include <iostream>
#include <thread>

namespace serwer::bench {

std::string MachineDescription() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    std::string model = "unknown CPU";
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            // Skips the colon and the one character after it, so "model name : X" gives "X".
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    return std::to_string(std::thread::hardware_concurrency()) + " CPUs, " + model;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    std::string tasks;  // running/all threads of the machine
    in >> one >> five >> fifteen >> tasks;
    // The fourth field is running/total, so "0.52 0.40 0.35 2/845" gives "0.52 0.40, threads 845".
    return one + " " + five + ", threads " + tasks.substr(tasks.find('/') + 1);
}

void PrintMachine(const std::string& benchmark) {
    std::cout << "== " << benchmark << " == (" << MachineDescription() << "; load average "
              << LoadAverage() << ")" << std::endl;
}

}  // namespace serwer::bench
