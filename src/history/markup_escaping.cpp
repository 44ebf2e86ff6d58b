#include "history/markup_escaping.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace serwer {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The lead bytes of multi-byte sequences; C0, C1 and F5..FF can only begin overlong or too large
// values, and the smallest value of each length rules out the remaining overlong forms.
struct SequenceKind {
    std::uint8_t firstLead;
    std::uint8_t lastLead;
    std::size_t length;
    std::uint8_t leadBits;
    char32_t lowest;
};
constexpr SequenceKind kSequences[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

// The next character of `text` from `pos`, moving `pos` past it; kInvalid for a byte that does
// not begin a well-formed sequence (stray continuation byte, truncated or overlong sequence,
// surrogate, beyond U+10FFFF), and then `pos` moves by that one byte only, so that the bytes
// after it are read again as a fresh start.
char32_t NextCharacter(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const auto* kind = std::find_if(
        std::begin(kSequences), std::end(kSequences),
        [lead](const SequenceKind& k) { return lead >= k.firstLead && lead <= k.lastLead; });
    if (kind == std::end(kSequences)) {
        ++pos;
        return kInvalid;
    }
    const std::size_t length = kind->length;
    const char32_t lowest = kind->lowest;
    char32_t value = lead & kind->leadBits;
    if (pos + length > text.size()) {
        ++pos;
        return kInvalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0u) != 0x80u) {
            ++pos;
            return kInvalid;
        }
        value = (value << 6) | (byte(pos + i) & 0x3Fu);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += length;
    return value;
}

bool AllowedInXml(char32_t c) {
    if (c == kInvalid || c == 0xFFFE || c == 0xFFFF) {
        return false;
    }
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

std::string_view XmlEntity(char32_t c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        case '\r':
            return "&#13;";
        default:
            return {};
    }
}

}  // namespace

std::string EscapeXml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t c = NextCharacter(utf8, pos);
        if (!AllowedInXml(c)) {
            out += kReplacementCharacter;
        } else if (const std::string_view entity = XmlEntity(c); !entity.empty()) {
            out += entity;
        } else {
            out += utf8.substr(start, pos - start);
        }
    }
    return out;
}

std::string EscapeJson(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t c = NextCharacter(utf8, pos);
        if (c == kInvalid) {
            out += kReplacementCharacter;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xFu];
        } else {
            out += utf8.substr(start, pos - start);
        }
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    return '"' + EscapeJson(utf8) + '"';
}

}  // namespace serwer
