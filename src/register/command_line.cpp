#include "register/command_line.h"

namespace serwer {

std::string FirstCommandWord(int argc, const char* const* argv) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
        return {};
    }
    return argv[1];
}

bool IsServiceMode(std::string_view firstWord) {
    return firstWord == kServiceModeWord;
}

StartupOptions MakeStartupOptions(std::string_view firstWord, const Settings& settings) {
    StartupOptions options;
    options.serviceMode = IsServiceMode(firstWord);
    options.kasujChecked = options.serviceMode ? settings.kasowac : true;
    options.kasujEnabled = options.serviceMode;
    options.autoStart = firstWord == kAutoStartWord || settings.parametr == kAutoStartWord;
    return options;
}

}  // namespace serwer
