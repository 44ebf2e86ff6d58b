#pragma once
// The names of the log files, in the current directory: one home below every writer.
#include <string>
#include <string_view>

#include "platform/safe_file_name.h"

namespace serwer::log_file {

inline constexpr char kMain[] = "log.txt";
inline constexpr char kErrors[] = "err.txt";
inline constexpr char kErrors2[] = "err2.txt";
inline constexpr char kLock[] = "lock.txt";
inline constexpr char kStatusTexts[] = "stringi.txt";
inline constexpr char kRawDownloads[] = "surowe.txt";
inline constexpr char kPageRepeats[] = "powtorki.txt";

// Ends every per-vehicle log's name.
inline constexpr char kVehicleSuffix[] = "log.txt";

}  // namespace serwer::log_file

namespace serwer {

// The per-vehicle log: the registration text (made safe for a file name) + "log.txt"; plain
// "log.txt" for an empty registration text.
inline std::string VehicleLogFileName(std::string_view registrationText) {
    return SafeFileNamePart(registrationText) + log_file::kVehicleSuffix;
}

}  // namespace serwer
