#include "register/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_error_text.h"

namespace serwer {
namespace {

// The process id the holder wrote, as text; empty when there is none to read.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? std::size_t(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) {
        holder.pop_back();
    }
    return holder;
}

}  // namespace

DataDirLock::DataDirLock(const std::string& dataDir) {
    const std::string path = dataDir + "/" + kDataDirLockFileName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw SerwerError("Nie można utworzyć pliku blokady " + path + " : " +
                          SystemErrorText(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string holder = HolderOf(fd_);
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw DataDirBusyError("Katalog danych " + dataDir +
                                   " jest używany przez inny program serwer (proces " +
                                   (holder.empty() ? std::string("?") : holder) +
                                   "); drugi program na tych samych danych nadpisałby "
                                   "Aktualne.txt. Kończę pracę.");
        }
        throw SerwerError("Nie można zablokować pliku " + path + " : " + SystemErrorText(error));
    }
    // Only for the operator's eyes: the lock itself is the flock, not this text.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without the text; a second program then only cannot name us.
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace serwer
