#pragma once
// The ".sve" data file: a ZIP archive with one entry "SOURCE" holding the 262144-byte memory
// image, for the software that processes the readings later.
#include <string>

#include "download/memory_image.h"
#include "platform/clock.h"

namespace serwer {

inline constexpr char kDataFileEntryName[] = "SOURCE";
inline constexpr char kDataFileExtension[] = ".sve";

// `directory` + the registration text (made safe for a file name) + the time as
// "yyyy_mm_dd_hh_mm_ss" + ".sve". An empty directory means the current one; a missing trailing
// '/' is supplied.
std::string DataFileName(const std::string& directory, const std::string& registrationText,
                         DateTime now);

// Logs the write in the vehicle's log ("zapisano 262144 bajtow danych w pliku sve"), then writes
// the image as the data file, flushed to disk, and returns its name. The reading may be counted
// and the unit erased only after this returns: a file that cannot be written, and a log line that
// cannot be written, throw instead (no partial data file is left). `registrationText` is UTF-8.
std::string StoreDataFile(const TMemoryImage& image, const std::string& directory,
                          const std::string& registrationText, const Clock& clock);

}  // namespace serwer
