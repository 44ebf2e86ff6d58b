/*
 * Gathers an export's text in a buffer and writes it to an already open descriptor once 1 MiB has
 * built up. Write may flush. Finish must come last: it writes the rest and closes. Every failure
 * of the system is thrown as one SerwerError carrying the shown name.
 */
#include "history/export_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/system_error_text.h"

namespace serwer {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

}  // namespace

FileSink::FileSink(const std::string& path, std::string shownName)
    : shownName_(std::move(shownName)) {
    // Without O_CREAT, a path that does not exist yet fails here and throws.
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
    }
    buffer_.reserve(kBufferBytes);
}

FileSink::~FileSink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileSink::Write(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kBufferBytes) {
        Flush();
    }
}

void FileSink::Flush() {
    std::string_view rest = buffer_;
    // A short write leaves the remainder in rest for another round, and EINTR retries the same
    // bytes.
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        rest.remove_prefix(std::size_t(written));
    }
    buffer_.clear();
}

void FileSink::Finish() {
    Flush();
    // fd_ is -1 before close is called, so the destructor never closes the descriptor a second
    // time, even when close fails.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        Fail(errno);
    }
}

void FileSink::Fail(int error) const {
    throw SerwerError("Nie mo\u017Cna zapisa\u0107 pliku " + shownName_ + " : " +
                      SystemErrorText(error));
}

}  // namespace serwer
