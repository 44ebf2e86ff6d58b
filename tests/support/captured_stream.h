#pragma once
// Runs a command that writes its messages to a stream, and keeps what it wrote.
#include <cstdio>
#include <functional>
#include <string>

namespace serwer::test {

// `command` gets a temporary file as its stream; its result goes to `status`.
inline std::string RunCapturing(const std::function<int(std::FILE*)>& command, int& status) {
    std::FILE* stream = std::tmpfile();
    status = command(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(stream);
    return text;
}

}  // namespace serwer::test
