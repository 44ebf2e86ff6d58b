#include "platform/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/errors.h"
#include "platform/system_error_text.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0644;
constexpr std::size_t kRandomLength = 6;  // what mkostemp puts in place of "XXXXXX"
constexpr int kMaxLinkDepth = 40;         // as the kernel's own limit for a path

[[noreturn]] void Fail(const std::string& path, int error) {
    throw SerwerError("Nie można zapisać pliku " + path + " : " + SystemErrorText(error));
}

// The file a chain of symbolic links ends in; `path` itself when it is no link.
std::string FinalTarget(const std::string& path) {
    fs::path current = path;
    std::error_code error;
    for (int depth = 0; depth < kMaxLinkDepth && fs::is_symlink(current, error); ++depth) {
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            break;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

std::string DirectoryOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// 0 when every byte reached the file at `offset` on.
int WriteAll(int fd, std::string_view bytes) {
    for (off_t offset = 0; !bytes.empty();) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
        offset += written;
    }
    return 0;
}

int FlushDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// The fallback: the new content over the old, then the length cut to it, then flushed. The file
// is never emptied first, so a failure leaves at worst old bytes after new ones.
void RewriteInPlace(const std::string& path, const std::string& shownPath,
                    std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(shownPath, errno);
    }
    int error = WriteAll(fd, content);
    if (error == 0 && ::ftruncate(fd, off_t(content.size())) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(shownPath, error);
    }
}

struct Target {
    std::string path;  // the file itself, links followed
    bool exists = false;
    mode_t mode = kNewFileMode;
};

Target ResolveTarget(const std::string& shownPath) {
    Target target;
    target.path = FinalTarget(shownPath);
    struct stat old {};
    target.exists = ::stat(target.path.c_str(), &old) == 0;
    if (target.exists) {
        target.mode = old.st_mode & 07777;
    }
    return target;
}

// Gives the finished temporary file the old file's permissions (mkostemp makes it private),
// flushes it, renames it over the target and flushes the directory; the temporary file is gone
// in every outcome.
void Commit(const std::string& temporary, const Target& target, const std::string& shownPath) {
    int error = 0;
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        if (::fchmod(fd, target.mode) != 0 || ::fsync(fd) != 0) {
            error = errno;
        }
        ::close(fd);
    }
    if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(shownPath, error);
    }
    // Only a flushed directory keeps the rename over a power cut.
    if (const int dirError = FlushDirectory(DirectoryOf(target.path)); dirError != 0) {
        Fail(shownPath, dirError);
    }
}

}  // namespace

void ReplaceFile(const std::string& shownPath, std::string_view content, ReplaceFallback fallback) {
    const Target target = ResolveTarget(shownPath);
    std::string temporary = target.path + std::string(kReplacementMarker) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (fallback == ReplaceFallback::kInPlace && target.exists &&
            ::access(target.path.c_str(), W_OK) == 0) {
            RewriteInPlace(target.path, shownPath, content);
            return;
        }
        Fail(shownPath, error);
    }
    int error = WriteAll(fd, content);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(shownPath, error);
    }
    Commit(temporary, target, shownPath);
}

void ReplaceFileBy(const std::string& shownPath,
                   const std::function<void(const std::string& temporary)>& write) {
    const Target target = ResolveTarget(shownPath);
    std::string temporary = target.path + std::string(kReplacementMarker) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(shownPath, errno);
    }
    ::close(fd);
    try {
        write(temporary);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    Commit(temporary, target, shownPath);
}

void RemoveStaleReplacements(const std::string& shownPath) {
    const std::string path = FinalTarget(shownPath);
    const std::string prefix = fs::path(path).filename().string() + std::string(kReplacementMarker);
    std::error_code error;
    for (fs::directory_iterator it(DirectoryOf(path), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.size() == prefix.size() + kRandomLength && name.starts_with(prefix) &&
            it->is_regular_file(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace serwer
