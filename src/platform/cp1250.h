#pragma once
// Code page 1250 is the text of the units, of "Aktualne.txt" and of the log files; memory and the
// window use UTF-8. The conversion is lossless for all 256 bytes: the five bytes the code page
// leaves undefined map to the Unicode code point of the same value and back.
#include <string>
#include <string_view>

namespace serwer {

// Every byte becomes one Unicode character, written as UTF-8.
std::string Cp1250ToUtf8(std::string_view bytes);

// Characters the code page cannot hold become '?'; malformed UTF-8 bytes become '?' too.
std::string Utf8ToCp1250(std::string_view utf8);

// Upper-cases Latin and Polish letters of code page 1250 text (a-z, ą ć ę ł ń ó ś ź ż, ...),
// without touching the process locale.
std::string UpperCaseCp1250(std::string_view bytes);

}  // namespace serwer
