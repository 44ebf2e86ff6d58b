#pragma once
// The headers every answer of the web view carries. The page runs only its own scripts and
// styles (no inline script, so a text that slipped into the page could not run) and loads images
// only from itself and the tile server; it may not be framed, sniffed into another type or tell
// other sites where it was.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serwer {

// "https://tile.openstreetmap.org" of "https://tile.openstreetmap.org/{z}/{x}/{y}.png": the
// scheme and host (with port) the tiles come from; a "{s}" sub-domain becomes "*". Empty when the
// template is empty or is no http(s) URL that a policy can name.
std::string TileOrigin(std::string_view tileUrl);

std::vector<std::pair<std::string, std::string>> SecurityHeaders(std::string_view tileUrl);

}  // namespace serwer
