#pragma once
// Whether the program can write where it must: a directory that refuses writes makes every unit
// wait and nothing get stored, so the server checks before it starts instead of failing on
// every connection.
#include <string>

namespace serwer {

// Empty when a file can be created, written and removed in `dir`; otherwise the system's reason
// (UTF-8).
std::string DirectoryWriteProblem(const std::string& dir);

}  // namespace serwer
