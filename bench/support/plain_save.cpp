/*
 * Writes bytes to a temporary file in the target's directory and renames it over the target, so
 * readers see either the old or the new file whole. With sync, the data and the rename are both
 * flushed to disk.
 */
#include "support/plain_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace serwer::bench {
namespace {

[[noreturn]] void Fail(const char* step, const std::string& path) {
    throw std::runtime_error(std::string(step) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

void PlainSave(const std::string& path, std::string_view bytes, bool sync) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Fail("mkstemp", path);
    }
    ::fchmod(fd, 0644);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            Fail("write", temporary);
        }
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
        }
    }
    if (sync && ::fsync(fd) != 0) {
        Fail("fsync", temporary);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        Fail("rename", temporary);
    }
    if (sync) {
        // The directory part including its slash: "data/Aktualne.txt" gives "data/", while a bare
        // name gives "" and the current directory is used.
        const std::string dir = path.substr(0, path.find_last_of('/') + 1);
        const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
}

}  // namespace serwer::bench
