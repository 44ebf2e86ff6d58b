/*
 * Keeps an INI file as a list of lines, each holding its text and its own line ending, so that
 * Bytes gives back exactly what FromBytes split apart. Load reads the whole file and hands its
 * bytes to FromBytes. Find and WriteString walk the lines with the same header and key-line
 * helpers and compare names through NameKey, so a read and a write settle on the same line for a
 * key. Names and values come in as UTF-8 and are turned into code page 1250 before they are
 * compared or stored. Save passes Bytes to ReplaceFile with the in-place fallback.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/cp1250.h"
#include "platform/safe_replace.h"
#include "platform/system_error_text.h"

namespace serwer {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// A stray CR (a line cut off after it, or doubled) is no part of a name or value: values are
// written without CR or LF, so reading it back would make a write change other keys' values.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        // A line of blanks alone trims to the empty text.
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Names compare as the code page upper-cases them, so "ustawienia" finds "[USTAWIENIA]".
std::string NameKey(std::string_view cp1250Name) {
    return UpperCaseCp1250(Trim(cp1250Name));
}

std::string NameKeyFromUtf8(std::string_view utf8Name) {
    return NameKey(Utf8ToCp1250(utf8Name));
}

// The name inside "[...]", or nothing when the line is no section header.
std::optional<std::string_view> SectionHeaderName(std::string_view line) {
    const auto trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    // A header with no "]" still counts, so "[Ustawienia" names "Ustawienia"; anything after the
    // first "]" is dropped.
    auto name = trimmed.substr(1);
    const auto close = name.find(']');
    if (close != std::string_view::npos) {
        name = name.substr(0, close);
    }
    return Trim(name);
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> SplitKeyLine(std::string_view line) {
    const auto trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') {
        return std::nullopt;
    }
    // The first "=" splits the line, so a value may hold "=": "a=b=c" gives key "a" and value
    // "b=c".
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyValue{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

}  // namespace

std::optional<int> ParseIniInteger(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size must be above 2, so "0x" alone stays decimal and then fails at the "x" because the
    // whole text must be read.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // All of the text must be a number: "12abc" gives nothing, and a number beyond 64 bits fails
    // with result_out_of_range.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Checked before the sign is applied, so no intermediate value can overflow.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) + 1) {
        // The limit lets in one more than the int maximum, just enough for "-2147483648" (or
        // "-0x80000000") to give the int minimum.
        return std::nullopt;
    }
    const auto value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // "+2147483648" gets past the magnitude check and is stopped here.
    if (value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

IniFile IniFile::Load(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A missing file, or a missing directory on its path, reads as an empty file; every other
        // failure throws.
        if (error == ENOENT || error == ENOTDIR) {
            return IniFile{};
        }
        throw IniFileError("Nie można odczytać pliku " + path.string() + " : " +
                           SystemErrorText(error));
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw IniFileError("Nie można odczytać pliku " + path.string() + " : " +
                               SystemErrorText(error));
        }
        if (n == 0) {
            break;
        }
        // The whole file is held in memory before it is split.
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FromBytes(bytes);
}

IniFile IniFile::FromBytes(std::string_view bytes) {
    IniFile file;
    // Splits only at LF and keeps a CR before it in the ending. A last line with no LF keeps an
    // empty ending, so Bytes does not add a newline, and empty input gives no lines.
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            // A last line cut off after its CR: the CR ends the line, it is not part of a value.
            std::string ending;
            if (bytes.back() == '\r') {
                bytes.remove_suffix(1);
                ending = "\r";
            }
            file.lines_.push_back({std::string(bytes), std::move(ending)});
            break;
        }
        auto text = bytes.substr(0, newline);
        std::string ending = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ending = "\r\n";
        }
        file.lines_.push_back({std::string(text), std::move(ending)});
        bytes.remove_prefix(newline + 1);
    }
    return file;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    const auto wantedSection = NameKeyFromUtf8(section);
    const auto wantedKey = NameKeyFromUtf8(key);
    bool inSection = false;
    for (const auto& line : lines_) {
        if (const auto name = SectionHeaderName(line.text)) {
            // Once inside the wanted section, the next header of any name ends the search, even
            // another section of the same name.
            if (inSection) {
                return std::nullopt;  // only the first section of a name counts
            }
            inSection = NameKey(*name) == wantedSection;
            continue;
        }
        if (!inSection) {
            // Lines before the first header and lines of other sections are never read as keys.
            continue;
        }
        if (const auto kv = SplitKeyLine(line.text); kv && NameKey(kv->key) == wantedKey) {
            // Returning at once makes the first key of a name win.
            return Cp1250ToUtf8(kv->value);
        }
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    auto value = Find(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto value = Find(section, key);
    if (!value) {
        return fallback;
    }
    // A key that is present but not a number, such as "abc", gives the fallback too.
    return ParseIniInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Any non-zero number is true, so "2" reads true, while text that is not a number gives the
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string flatValue = Utf8ToCp1250(value);
    for (char& c : flatValue) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    const auto wantedSection = NameKeyFromUtf8(section);
    const auto wantedKey = NameKeyFromUtf8(key);

    // The first line that has a full ending sets the ending for new lines; an empty file, or one
    // whose lines all lack an LF, gets CR LF.
    std::string defaultEnding(kCrLf);
    for (const auto& line : lines_) {
        if (line.ending.ends_with('\n')) {
            defaultEnding = line.ending;
            break;
        }
    }
    // A new line must not be glued to a last line that has no full line ending.
    const auto insertLine = [&](std::size_t at, std::string text) {
        // For "[A]\r\nx=1" with no final ending, inserting after "x=1" first gives that line CR
        // LF, so the new line does not run on from it.
        if (at > 0 && !lines_[at - 1].ending.ends_with('\n')) {
            lines_[at - 1].ending = defaultEnding;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{std::move(text), defaultEnding});
    };

    std::optional<std::size_t> header;
    std::size_t insertAt = 0;
    // Uses the same rules as Find: the first section of the name, ended by the next header.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionHeaderName(lines_[i].text)) {
            if (header) {
                break;
            }
            if (NameKey(*name) == wantedSection) {
                header = i;
                // Starting just after the header puts a key of an empty section right under it,
                // and moving after each key line puts a new key after the last key, ahead of any
                // blank or comment lines at the section's end.
                insertAt = i + 1;
            }
            continue;
        }
        if (!header) {
            continue;
        }
        if (const auto kv = SplitKeyLine(lines_[i].text)) {
            if (NameKey(kv->key) == wantedKey) {
                // The key keeps the spelling already in the file, but the blanks around "=" and
                // any trailing text of the old line are rebuilt.
                lines_[i].text = std::string(kv->key) + "=" + flatValue;
                return;
            }
            insertAt = i + 1;
        }
    }
    // A new key is written in the caller's spelling, converted to code page 1250.
    const std::string keyLine = Utf8ToCp1250(key) + "=" + flatValue;
    if (header) {
        insertLine(insertAt, keyLine);
        return;
    }
    // With no such section, the header and the key go at the end of the file in that order.
    insertLine(lines_.size(), "[" + Utf8ToCp1250(section) + "]");
    insertLine(lines_.size(), keyLine);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Bytes() const {
    std::string bytes;
    for (const auto& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

void IniFile::Save(const std::filesystem::path& path) const {
    try {
        // kInPlace lets a settings file in a read-only directory still be written if the file
        // itself is writable.
        ReplaceFile(path.string(), Bytes(), ReplaceFallback::kInPlace);
    } catch (const SerwerError& error) {
        // The failure is raised again as IniFileError with the same message, so callers catch only
        // the file's own error type.
        throw IniFileError(error.what());
    }
}

}  // namespace serwer
