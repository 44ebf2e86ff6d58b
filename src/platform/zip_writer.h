#pragma once
// The data files are ZIP archives of one entry that other software reads later. An archive is
// never seen half-written under its final name: libzip writes it into ReplaceFileBy's temporary
// file, which is then flushed and renamed over the final name, and the directory flushed.
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace serwer {

// Writes `path` as a standard ZIP archive holding exactly one entry `entryName` with `content`,
// deflated at level 9, stamped with `modified` (local wall time, as a DOS date and time), DOS
// attributes 0, no password and no comment. An existing file of that name is replaced.
// Throws SerwerError naming the file on any failure; no file of the final name is created then,
// and no temporary file is left behind.
void WriteSingleEntryZip(const std::string& path, const std::string& entryName,
                         std::string_view content, DateTime modified);

}  // namespace serwer
