/*
 * Reads the settings section into a Settings value and writes four keys back at close.
 * ReadSettings upper-cases and splits the admission list in code page 1250, then converts each
 * item back to UTF-8. It reads every other key against a default-constructed Settings and puts
 * out-of-range numbers back to their defaults. ReadSettingsFile turns an IniFileError into all
 * defaults.
 */
#include "register/settings.h"

#include <algorithm>

#include "platform/cp1250.h"

namespace serwer {
namespace {

constexpr char kComma = ',';
constexpr char kQuote = '"';

// Blanks and every control byte separate items.
bool IsSeparatorBlank(char c) {
    // Comparing as unsigned keeps code page 1250 letters above 0x7F from counting as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// `pos` is at the opening quote; leaves it after the closing one. An unclosed quote runs to the
// end of the text.
std::string ExtractQuoted(std::string_view text, std::size_t& pos) {
    std::string item;
    ++pos;
    while (pos < text.size()) {
        const auto quote = text.find(kQuote, pos);
        if (quote == std::string_view::npos) {
            // With no closing quote, the rest of the text becomes the item, blanks and commas
            // included.
            item.append(text.substr(pos));
            pos = text.size();
            break;
        }
        item.append(text.substr(pos, quote - pos));
        pos = quote + 1;
        if (pos < text.size() && text[pos] == kQuote) {
            item.push_back(kQuote);  // a doubled quote stands for one
            ++pos;
            continue;
        }
        // A single quote closes the item. Text right after it is left for the next item, so "ab"cd
        // gives two items, "ab" and "cd".
        break;
    }
    return item;
}

}  // namespace

std::vector<std::string> SplitCommaList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && IsSeparatorBlank(text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            items.push_back(ExtractQuoted(text, pos));
        } else {
            const auto start = pos;
            // An unquoted item ends at a blank, a control byte, a comma or the end of the text; a
            // quote inside it stays part of it.
            while (pos < text.size() && !IsSeparatorBlank(text[pos]) && text[pos] != kComma) {
                ++pos;
            }
            items.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == kComma) {
            // Only a comma that is the very last byte adds an empty item. "a," gives "a" and "",
            // but in "a, " the trailing blank follows the comma, so only "a" results. ",," gives
            // three empty items.
            if (pos + 1 == text.size()) {
                items.emplace_back();
            }
            ++pos;
            skipBlanks();
        }
    }
    return items;
}

int GodzinaItemFromSetting(int godzina) {
    if (godzina < 0) {
        return kNoGodzinaItem;
    }
    // For example, 30 becomes 23, the last item ("00"), and 5 stays 5.
    return std::min(godzina, kGodzinaItemCount - 1);
}

Settings ReadSettings(const IniFile& file) {
    const Settings defaults;
    Settings settings;

    // Upper-cased as a whole before the split, in the code page, so Polish letters fold too.
    const auto pojazdy =
        UpperCaseCp1250(Utf8ToCp1250(file.ReadString(kSettingsSection, "Pojazdy", "")));
    std::vector<std::string> items;
    for (const auto& item : SplitCommaList(pojazdy)) {
        items.push_back(Cp1250ToUtf8(item));
    }
    settings.admissionList = AdmissionList(std::move(items));

    settings.kasowac = file.ReadBool(kSettingsSection, "Kasowac", defaults.kasowac);
    settings.parametr = file.ReadString(kSettingsSection, "parametr", defaults.parametr);
    settings.odpytywac = file.ReadBool(kSettingsSection, "Odpytywac", defaults.odpytywac);
    settings.godzinaItem =
        GodzinaItemFromSetting(file.ReadInteger(kSettingsSection, "Godzina", defaults.godzinaItem));
    settings.port = file.ReadString(kSettingsSection, "Port", defaults.port);
    settings.dataDir = file.ReadString(kSettingsSection, "Katalog", defaults.dataDir);
    settings.idleSeconds = file.ReadInteger(kSettingsSection, "Bezczynnosc", defaults.idleSeconds);
    // Zero or a negative count gives the default of 300, so a silent connection is always allowed
    // at least one second.
    if (settings.idleSeconds < 1) {
        settings.idleSeconds = defaults.idleSeconds;
    }
    settings.historyDays = file.ReadInteger(kSettingsSection, "HistoriaDni", defaults.historyDays);
    // Zero is kept here.
    if (settings.historyDays < 0) {
        settings.historyDays = defaults.historyDays;
    }
    settings.www.port = file.ReadInteger(kSettingsSection, "WWW", defaults.www.port);
    settings.www.address = file.ReadString(kSettingsSection, "WWWAdres", defaults.www.address);
    settings.www.passwordHash = file.ReadString(kSettingsSection, "WWWHaslo", "");
    settings.www.certificateFile = file.ReadString(kSettingsSection, "WWWCert", "");
    settings.www.keyFile = file.ReadString(kSettingsSection, "WWWKlucz", "");
    settings.www.tileUrl = file.ReadString(kSettingsSection, "WWWMapa", defaults.www.tileUrl);
    return settings;
}

Settings ReadSettingsFile(const std::filesystem::path& path) {
    try {
        return ReadSettings(IniFile::Load(path));
    } catch (const IniFileError&) {
        return Settings{};  // an unreadable settings file counts as a missing one
    }
}

void WriteClosingSettings(const std::filesystem::path& path, const ClosingSettings& values) {
    // The file is loaded again rather than reused from start-up, so its current contents, other
    // keys included, are what gets saved with the four values.
    auto file = IniFile::Load(path);
    file.WriteBool(kSettingsSection, "Odpytywac", values.odpytywac);
    file.WriteBool(kSettingsSection, "Kasowac", values.kasowac);
    file.WriteInteger(kSettingsSection, "Godzina", values.godzinaItem);
    file.WriteString(kSettingsSection, "Port", values.port);
    file.Save(path);
}

}  // namespace serwer
