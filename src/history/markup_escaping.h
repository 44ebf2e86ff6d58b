#pragma once
// Texts that a unit sent (registration, driver, fuel) end up inside XML and JSON files that other
// programs read, so every one of them is hostile: it may hold markup characters, quotes, control
// bytes or bytes that are not UTF-8 at all. The escapes here always give well-formed output that
// stays UTF-8 and reads back as the same text wherever that text is representable.
#include <string>
#include <string_view>

namespace serwer {

// U+FFFD, written in place of anything that cannot be carried.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// For XML text and attribute values alike: & < > " ' as entities; tab, LF and CR as character
// references so that attribute and line-end normalisation cannot change them; other control
// characters, U+FFFE, U+FFFF and malformed UTF-8 (XML 1.0 cannot hold them) as U+FFFD.
std::string EscapeXml(std::string_view utf8);

// The inside of a JSON string: quote and backslash escaped, control characters as \uXXXX,
// malformed UTF-8 as U+FFFD; every other character stays as it is.
std::string EscapeJson(std::string_view utf8);
// The same with the surrounding quotes.
std::string JsonString(std::string_view utf8);

}  // namespace serwer
