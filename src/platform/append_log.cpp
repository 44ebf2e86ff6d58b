#include "platform/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/system_error_text.h"

namespace serwer {
namespace {

// One mutex per file name, created on first use and kept for the life of the process.
std::mutex& FileMutex(const std::string& fileName) {
    static std::mutex mapMutex;
    static std::unordered_map<std::string, std::unique_ptr<std::mutex>> mutexes;
    const std::lock_guard lock(mapMutex);
    auto& slot = mutexes[fileName];
    if (!slot) {
        slot = std::make_unique<std::mutex>();
    }
    return *slot;
}

int OpenForAppend(const std::string& fileName) {
    return ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() { ::close(fd_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

void AppendLog(std::string_view message, const std::string& fileName) {
    AppendLog(message, fileName, SystemClock::Instance());
}

void AppendLog(std::string_view message, const std::string& fileName, const Clock& clock) {
    const std::lock_guard fileLock(FileMutex(fileName));

    int fd = OpenForAppend(fileName);
    if (fd < 0) {
        fd = OpenForAppend(fileName);
    }
    if (fd < 0) {
        throw SerwerError("Nie można otworzyć pliku logu " + fileName + " : " +
                          SystemErrorText(errno));
    }
    const FileCloser closer(fd);
    // Other programs may read the file meanwhile; cooperating writers wait for the whole entry.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }

    // The stamp is taken once the file is ours, so the entries of a file stand in time order.
    std::string entry = FormatDisplayDateTime(clock.Now());
    entry.reserve(entry.size() + message.size() + 3);
    entry += '\n';
    entry += message;
    entry += "\r\n";
    if (!WriteAll(fd, entry)) {
        throw SerwerError("Nie można zapisać pliku logu " + fileName + " : " +
                          SystemErrorText(errno));
    }
}

}  // namespace serwer
