/*
 * Finds the program's directory from the /proc/self/exe link, so the settings path does not depend
 * on the current directory.
 */
#include "register/program_dir.h"

#include <system_error>

#include "register/settings.h"

namespace serwer {

std::filesystem::path ProgramDir() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If current_path also fails, it reports through `error` and the result is an empty path.
    if (error || !executable.has_parent_path()) {
        return std::filesystem::current_path(error);
    }
    return executable.parent_path();
}

std::filesystem::path SettingsFilePath() {
    return ProgramDir() / kSettingsFileName;
}

}  // namespace serwer
