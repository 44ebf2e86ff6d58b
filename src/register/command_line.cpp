/*
 * Turns the first command-line word and the settings into the start-up choices, and builds the
 * usage text; each word is compared exactly, so "SV" or "Start" count as no word at all.
 */
#include "register/command_line.h"

namespace serwer {

std::string FirstCommandWord(int argc, const char* const* argv) {
    // A missing or null argv[1] gives the empty word, which selects normal mode.
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
        return {};
    }
    return argv[1];
}

bool IsHelpWord(std::string_view word) {
    return word == "--help" || word == "-h";
}

bool IsVersionWord(std::string_view word) {
    return word == "--version";
}

std::string UsageText(std::string_view program, const std::string& settingsPath) {
    const std::string name(program);
    // SERWER_VERSION is joined to the literals around it at compile time, so it must expand to a
    // string literal; from "Użycie: " onward the pieces are joined as std::string.
    return "Serwer pozycjonowania " SERWER_VERSION
           "\n"
           "\n"
           "Użycie: " +
           name +
           " [sv | start]\n"
           "       " +
           name +
           " raport <Aktualne.txt> <raport.pdf> [\"RRRR-MM-DD GG:MM[:SS]\"]\n"
           "       " +
           name +
           " pozycje <Aktualne.txt> <plik.gpx|.kml|.geojson|.csv>\n"
           "       " +
           name +
           " historia <Historia.sqlite> <rejestracja> \"RRRR-MM-DD GG:MM\" \"RRRR-MM-DD GG:MM\" "
           "<plik>\n"
           "       " +
           name +
           " haslo\n"
           "       " +
           name +
           " --help | -h | --version\n"
           "\n"
           "  (bez słowa)  okno operatora; każdy odczyt kończy się kasowaniem pamięci jednostki\n"
           "  sv           tryb serwisowy: kasowanie według ustawienia Kasowac, pliki .sve\n"
           "               w podkatalogach nazwanych identyfikatorem jednostki\n"
           "  start        serwer uruchamiany od razu po pokazaniu okna; bez ekranu (brak\n"
           "               DISPLAY) program działa jako usługa do sygnału SIGTERM\n"
           "  raport       raport zbiorczy z pliku Aktualne.txt zapisany jako PDF, bez okna\n"
           "  pozycje      flota teraz, jeden punkt na pojazd, w formacie według rozszerzenia\n"
           "  historia     trasa pojazdu z historii pozycji w podanym czasie (oba końce włącznie)\n"
           "  haslo        wiersz WWWHaslo= do serwer.ini z hasła do widoku WWW (hasło czytane\n"
           "               ze standardowego wejścia, na terminalu bez echa)\n"
           "\n"
           "Ustawienia: " +
           settingsPath +
           " (sekcja [Ustawienia], obok programu).\n"
           "Logi trafiają do bieżącego katalogu.\n";
}

bool IsServiceMode(std::string_view firstWord) {
    return firstWord == kServiceModeWord;
}

StartupOptions MakeStartupOptions(std::string_view firstWord, const Settings& settings) {
    StartupOptions options;
    options.serviceMode = IsServiceMode(firstWord);
    // Example: "sv" with Kasowac off gives an unticked box the operator may tick; any other word
    // gives a ticked, locked box whatever Kasowac says.
    options.kasujChecked = options.serviceMode ? settings.kasowac : true;
    options.kasujEnabled = options.serviceMode;
    // Either source is enough: the word "start", or parametr equal to "start" even when the word
    // is "sv", which then starts in service mode.
    options.autoStart = firstWord == kAutoStartWord || settings.parametr == kAutoStartWord;
    return options;
}

}  // namespace serwer
