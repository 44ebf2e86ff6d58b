#include "platform/writable_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error_text.h"

namespace serwer {

std::string DirectoryWriteProblem(const std::string& dir) {
    std::string name = (dir.empty() ? std::string(".") : dir) + "/.serwer-proba-zapisu-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return SystemErrorText(errno);
    }
    // A full disk still lets a file be made; a byte shows whether it can hold anything.
    const char byte = '\n';
    const bool written = ::write(fd, &byte, 1) == 1;
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return written ? std::string() : SystemErrorText(error);
}

}  // namespace serwer
