#pragma once
// The first command-line word, compared exactly (case matters): "sv" is service mode, "start"
// an automatic start; anything else, or nothing, is normal mode. Service mode is not a setting:
// whoever needs it asks IsServiceMode with the same word.
#include <string>
#include <string_view>

#include "register/settings.h"

namespace serwer {

inline constexpr std::string_view kServiceModeWord = "sv";
inline constexpr std::string_view kAutoStartWord = "start";

inline constexpr std::string_view kReportWord = "raport";

// The word after the program name; empty when there is none.
std::string FirstCommandWord(int argc, const char* const* argv);

// Words that only print and end the program, before any window or lock.
bool IsHelpWord(std::string_view word);     // "--help", "-h"
bool IsVersionWord(std::string_view word);  // "--version"
// The usage text (UTF-8) for `program`, naming where the settings file lies.
std::string UsageText(std::string_view program, const std::string& settingsPath);

bool IsServiceMode(std::string_view firstWord);

// What the command line and the settings decide for the window at start.
struct StartupOptions {
    bool serviceMode = false;
    bool autoStart = false;  // start the server as soon as the window is shown
    // cbKasuj: in normal mode every reading is followed by an erase, so it is ticked and locked
    // for the whole run; in service mode it comes from "Kasowac" and the operator may change it
    // while the server is stopped.
    bool kasujChecked = true;
    bool kasujEnabled = false;
};

// "parametr" == "start" also starts automatically, whatever the mode.
StartupOptions MakeStartupOptions(std::string_view firstWord, const Settings& settings);

}  // namespace serwer
