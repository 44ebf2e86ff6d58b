#include "platform/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"

namespace serwer {
namespace {

// DOS dates cover 1980 to 2107 only; a clock outside that range is pinned to the nearest end.
struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

DosStamp ToDosStamp(DateTime value) {
    DateTimeParts p = SplitDateTime(value);
    if (p.year < 1980) {
        p = {1980, 1, 1, 0, 0, 0};
    } else if (p.year > 2107) {
        p = {2107, 12, 31, 23, 59, 58};
    }
    DosStamp stamp;
    stamp.time = std::uint16_t((p.hour << 11) | (p.minute << 5) | (p.second / 2));
    stamp.date = std::uint16_t(((p.year - 1980) << 9) | (p.month << 5) | p.day);
    return stamp;
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw SerwerError("Nie mozna zapisac archiwum " + path + " : " + reason);
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// A name beside the final file that no other writer of this process uses at the same time.
std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

void FsyncPath(const std::string& path, int flags, const std::string& finalPath) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        Fail(finalPath, ErrnoText(errno));
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        Fail(finalPath, ErrnoText(error));
    }
}

std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Opens a new archive under a fresh temporary name; libzip refuses a name that already exists.
zip_t* OpenNewArchive(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameFor(path);
        int error = 0;
        if (zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &error)) {
            return archive;
        }
        if (error != ZIP_ER_EXISTS) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            const std::string reason = zip_error_strerror(&details);
            zip_error_fini(&details);
            Fail(path, reason);
        }
    }
    Fail(path, "brak wolnej nazwy pliku tymczasowego");
}

// Everything up to and including zip_close; on failure the archive is discarded unwritten.
void FillAndClose(zip_t* archive, const std::string& path, const std::string& entryName,
                  std::string_view content, DateTime modified) {
    const auto fail = [&](const std::string& reason) {
        zip_discard(archive);
        Fail(path, reason);
    };
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr) {
        fail(zip_strerror(archive));
    }
    const zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(zip_strerror(archive));
    }
    const auto entry = zip_uint64_t(index);
    const DosStamp stamp = ToDosStamp(modified);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(archive, entry, stamp.time, stamp.date, 0) != 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_DOS, 0) != 0) {
        fail(zip_strerror(archive));
    }
    if (zip_close(archive) != 0) {
        fail(zip_strerror(archive));
    }
}

}  // namespace

void WriteSingleEntryZip(const std::string& path, const std::string& entryName,
                         std::string_view content, DateTime modified) {
    std::string temporary;
    zip_t* archive = OpenNewArchive(path, temporary);
    try {
        FillAndClose(archive, path, entryName, content, modified);
        FsyncPath(temporary, O_RDONLY, path);
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            Fail(path, ErrnoText(errno));
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename itself is durable only once the directory is flushed; the file is whole either
    // way, so a failure here is reported but the file stays.
    FsyncPath(DirectoryOf(path), O_RDONLY | O_DIRECTORY, path);
}

}  // namespace serwer
