#include "platform/zip_writer.h"

#include <zip.h>

#include <cstdint>

#include "platform/errors.h"
#include "platform/safe_replace.h"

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
    throw SerwerError("Nie można zapisać archiwum " + path + " : " + reason);
}

std::string LibzipText(zip_error_t* error) {
    return zip_error_strerror(error);
}

// Everything up to and including zip_close; on failure the archive is discarded.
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

// Writes the archive into `file`, an existing empty file that libzip replaces on closing.
void WriteArchive(const std::string& file, const std::string& path, const std::string& entryName,
                  std::string_view content, DateTime modified) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string reason = LibzipText(&details);
        zip_error_fini(&details);
        Fail(path, reason);
    }
    FillAndClose(archive, path, entryName, content, modified);
}

}  // namespace

void WriteSingleEntryZip(const std::string& path, const std::string& entryName,
                         std::string_view content, DateTime modified) {
    // libzip writes straight into the replacement's temporary file: no copy of the archive in
    // memory, with hundreds of readings under way at once.
    ReplaceFileBy(path, [&](const std::string& temporary) {
        WriteArchive(temporary, path, entryName, content, modified);
    });
}

}  // namespace serwer
