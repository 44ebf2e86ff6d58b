#pragma once
// The two HTML pages, made from the built-in templates at each request: the fleet page gets the
// grid's column titles and the tile URL, the login page its message. Everything put in is
// escaped for HTML text and attribute values alike.
#include <string>
#include <string_view>

namespace serwer {

std::string FleetPage(std::string_view tileUrl);
// `message`: why the login page is shown again ("Nieprawidłowe hasło."); empty the first time.
std::string LoginPage(std::string_view message);

}  // namespace serwer
