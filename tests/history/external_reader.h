#pragma once
// Runs a real reader of the export formats (gpsbabel, ogrinfo) and gives what it printed, so
// that the tests judge the files the way other programs will.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace serwer::test {

struct CommandResult {
    int status = -1;  // the exit status; -1 when the command could not be run
    std::string output;
};

// Runs `command` through the shell with stderr joined to stdout.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool HaveProgram(const std::string& name) {
    return RunCommand("command -v " + name).status == 0;
}

// A path quoted for the shell.
inline std::string ShellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Every line of `text` that begins with `prefix` (after leading blanks), in order, without its
// line end.
inline std::vector<std::string> LinesStartingWith(const std::string& text,
                                                  const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// Export files written into a scratch directory for a reader to open.
class ExportFileTest : public ::testing::Test {
protected:
    // Writes `text` as `name` and gives its path quoted for the shell.
    std::string Write(const std::string& name, const std::string& text) {
        const auto path = dir_.path() / name;
        WriteFileBytes(path, text);
        return ShellQuoted(path);
    }

    ScratchDir dir_;
};

}  // namespace serwer::test

#define SKIP_WITHOUT_PROGRAM(name)                                                        \
    if (!::serwer::test::HaveProgram(name)) {                                             \
        GTEST_SKIP() << name << " is not installed: the file is not checked by a reader"; \
    }
