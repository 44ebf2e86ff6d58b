#pragma once
// A small INI file: "[Section]" headers, "key=value" lines, ";" comment lines. Reads follow the
// Windows profile rules the settings file was written for: section and key names compare without
// regard to case (Latin and Polish letters), names and values are trimmed of blanks and tabs, the
// first section of a name and its first key of a name win, lines before any section or without
// "=" are ignored, quotes are kept as they stand.
//
// The file is code page 1250 on disk; every name and value crossing this interface is UTF-8.
//
// Writing changes only the line of the written key: every other line, comment, blank line and
// line ending stays byte for byte. A missing key goes after the last key of its section, a missing
// section at the end of the file. New lines take the line ending the file already uses (CR LF for
// a new file). Save replaces the file in one step (temporary file in the same directory, then
// rename), so a reader never sees half a file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace serwer {

class IniFileError : public SerwerError {
public:
    using SerwerError::SerwerError;
};

class IniFile {
public:
    IniFile() = default;

    // A missing file gives an empty IniFile; a file that exists but cannot be read throws
    // IniFileError, so a later Save cannot overwrite what it never saw.
    static IniFile Load(const std::filesystem::path& path);
    // The file's bytes (code page 1250).
    static IniFile FromBytes(std::string_view bytes);

    // Nothing when the section or the key is missing; a present key with nothing after "="
    // gives the empty text.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Decimal, or hexadecimal after "0x"/"0X", with an optional sign; anything else, or a number
    // outside 32 bits, gives the fallback.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // An integer; non-zero is true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // Line breaks inside a value would split the line, so they become blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    std::string Bytes() const;
    // Throws IniFileError when the file cannot be written; the old file then stays as it was.
    void Save(const std::filesystem::path& path) const;

private:
    struct Line {
        std::string text;  // without its line ending
        std::string ending;
    };

    std::vector<Line> lines_;
};

// The integer rule of the settings file on its own: nothing for text that is not a number.
std::optional<int> ParseIniInteger(std::string_view text);

}  // namespace serwer
