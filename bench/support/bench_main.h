#pragma once
// A benchmark program's main: its settings from the command line, the run, and an error that
// ends it reported with the program's name.
#include <exception>
#include <iostream>

namespace serwer::bench {

template <typename Settings>
int BenchMain(const char* name, int argc, char** argv, Settings (*parse)(int, char**),
              int (*run)(const Settings&)) {
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << name << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace serwer::bench
