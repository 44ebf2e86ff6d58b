#pragma once
// File names built from what a unit sent (its registration text) must never leave their
// directory, whatever bytes the unit put in its record.
#include <string>
#include <string_view>

namespace serwer {

// `text` with every path separator ('/', '\'), control byte (below 0x20, 0x7F) and every dot of
// a run of two or more dots replaced by '_'. Other bytes, UTF-8 letters included, stay.
std::string SafeFileNamePart(std::string_view text);

}  // namespace serwer
