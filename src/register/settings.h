#pragma once
// The settings file "serwer.ini" beside the program: section "Ustawienia", read once at start;
// four keys are written back when the window closes, every other line of the file kept as it was.
//
// All texts here are UTF-8 (the file itself is code page 1250; IniFile converts).
//
// Reading rules: a missing (or unreadable) file or key gives the default; booleans are integers
// with non-zero meaning true; integers may be "0x"/"0X" hexadecimal, and text that is no number
// gives the default; a key present with an empty value gives the empty text.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "register/admission.h"

namespace serwer {

inline constexpr std::string_view kSettingsFileName = "serwer.ini";
inline constexpr std::string_view kSettingsSection = "Ustawienia";

// rgGodzina has 24 items, "1" to "23" then "00"; the settings store the item index.
inline constexpr int kGodzinaItemCount = 24;
inline constexpr int kNoGodzinaItem = -1;
inline constexpr int kDefaultIdleSeconds = 300;
inline constexpr int kDefaultHistoryDays = 400;

// The web view's keys, read once and never written back.
struct WebViewSettings {
    int port = 8045;                    // "WWW": 0 turns the web view off
    std::string address = "127.0.0.1";  // "WWWAdres"
    std::string passwordHash;           // "WWWHaslo", made by `serwer haslo`; empty: no login
    std::string certificateFile;        // "WWWCert" and "WWWKlucz": HTTPS when both are set
    std::string keyFile;
    // "WWWMapa": the map tiles' URL template; empty: a map without tiles.
    std::string tileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
};

struct Settings {
    AdmissionList admissionList;  // "Pojazdy", upper-cased, split as a comma list
    bool kasowac = false;         // "Kasowac": the cbKasuj tick, used only in service mode
    std::string parametr;         // "parametr": "start" asks for an automatic start
    bool odpytywac = false;       // "Odpytywac": the cbOdbieraj tick
    int godzinaItem = 0;          // "Godzina" as an rgGodzina item index, kNoGodzinaItem for none
    std::string port = "4500";    // "Port": the text of edPort, not checked here
    std::string dataDir = ".";    // "Katalog": DataDir, used unchanged
    // "Bezczynnosc": seconds a connection may stay silent before the server closes it, so a
    // unit that connects and sends nothing cannot hold its thread for ever. Values below 1 give
    // the default.
    int idleSeconds = kDefaultIdleSeconds;
    // "HistoriaDni": days of positions the history keeps; 0 keeps all, below 0 gives the default.
    int historyDays = kDefaultHistoryDays;
    WebViewSettings www;
};

// What the window writes back at close, in file order.
struct ClosingSettings {
    bool odpytywac = false;  // cbOdbieraj
    bool kasowac = false;    // cbKasuj
    int godzinaItem = 0;     // rgGodzina item index, kNoGodzinaItem when none is chosen
    std::string port;        // edPort
};

Settings ReadSettings(const IniFile& file);
// A file that is missing or cannot be read gives every default.
Settings ReadSettingsFile(const std::filesystem::path& path);

// Loads the file again (creating it when absent), writes "Odpytywac", "Kasowac", "Godzina" and
// "Port" in that order and replaces the file in one step. Throws IniFileError when the file
// cannot be read or written; an unreadable file is never overwritten.
void WriteClosingSettings(const std::filesystem::path& path, const ClosingSettings& values);

// A stored "Godzina" as an rgGodzina item: above 23 the last item ("00"), below 0 no item.
int GodzinaItemFromSetting(int godzina);

// Splits an admission list the way the settings file has always been read: commas separate
// items; blanks and control characters separate too and are dropped around items; an item in
// double quotes may hold blanks and commas, with a doubled quote standing for one; a comma at the
// very end adds one empty item. Works on code page 1250 bytes and returns them as they are.
std::vector<std::string> SplitCommaList(std::string_view cp1250Text);

}  // namespace serwer
