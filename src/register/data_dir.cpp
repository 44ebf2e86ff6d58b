#include "register/data_dir.h"

#include <sys/stat.h>

#include <cerrno>

namespace serwer {
namespace {

constexpr mode_t kDirectoryMode = 0777;  // narrowed by the process umask

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string DataDirErrorMessage(std::string_view dataDir) {
    return "Nie można było utworzyc katalogu dla danych : " + std::string(dataDir) +
           " dalsza praca niemożliwa !";
}

void PrepareDataDir(std::string_view dataDir) {
    const std::string path(dataDir);
    if (path.empty()) {
        throw DataDirError(DataDirErrorMessage(dataDir));
    }
    if (IsDirectory(path)) {
        return;
    }
    // Another process may create it at the same moment; a directory is all that counts.
    if (::mkdir(path.c_str(), kDirectoryMode) != 0 && !(errno == EEXIST && IsDirectory(path))) {
        throw DataDirError(DataDirErrorMessage(dataDir));
    }
}

}  // namespace serwer
