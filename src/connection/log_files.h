#pragma once
// The names of the log files the connection handler writes, in the current directory.
namespace serwer::log_file {

inline constexpr char kMain[] = "log.txt";
inline constexpr char kErrors[] = "err.txt";
inline constexpr char kErrors2[] = "err2.txt";
inline constexpr char kLock[] = "lock.txt";
inline constexpr char kStatusTexts[] = "stringi.txt";
inline constexpr char kRawDownloads[] = "surowe.txt";
inline constexpr char kPageRepeats[] = "powtorki.txt";

}  // namespace serwer::log_file
