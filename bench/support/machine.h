#pragma once
// One line about the machine a benchmark ran on, printed at the head of its figures.
#include <string>

namespace serwer::bench {

// "<n> CPUs, <model name of /proc/cpuinfo>".
std::string MachineDescription();
// The 1- and 5-minute load averages and the machine's thread count: other work on the machine
// skews every figure.
std::string LoadAverage();
void PrintMachine(const std::string& benchmark);

}  // namespace serwer::bench
