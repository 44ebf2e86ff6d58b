#pragma once
// The directory of the program's own executable: "serwer.ini" lies there, whatever the current
// directory is when the program starts.
#include <filesystem>

namespace serwer {

// Read from /proc/self/exe; falls back to the current directory when that cannot be read.
std::filesystem::path ProgramDir();

// ProgramDir() / "serwer.ini".
std::filesystem::path SettingsFilePath();

}  // namespace serwer
