/*
 * ScratchDir makes a unique directory when it is constructed and deletes the whole tree when it is
 * destroyed. Copying is disabled, so exactly one object removes each directory. ReadFileBytes and
 * WriteFileBytes move raw bytes in binary mode, without newline translation, so tests can compare
 * CRLF files exactly.
 */
#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace serwer::test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "serwer_XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why it gets the string's mutable buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream is failed and the range is empty, so the result is
    // an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace serwer::test
