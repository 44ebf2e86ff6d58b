/*
 * Builds the fixed headers of every answer; the only part that varies is the tile server's origin,
 * added to the policy's img-src. TileOrigin reduces the tile URL template to its scheme and host.
 * IsPlainHost refuses any host with a character outside letters, digits, '.', '-', ':' and '*', so
 * a setting cannot add a space or ';' to the policy. A refused host adds no origin at all.
 */
#include "web/security_headers.h"

#include <algorithm>
#include <cctype>

namespace serwer {
namespace {

// Host names, IPv4 addresses and a port: nothing that could end the policy's source list.
bool IsPlainHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
               c == ':' || c == '*';
    });
}

}  // namespace

std::string TileOrigin(std::string_view tileUrl) {
    std::string_view scheme;
    for (const std::string_view candidate : {"https://", "http://"}) {
        if (tileUrl.substr(0, candidate.size()) == candidate) {
            scheme = candidate;
        }
    }
    if (scheme.empty()) {
        return {};
    }
    const std::string_view rest = tileUrl.substr(scheme.size());
    std::string host(rest.substr(0, rest.find('/')));
    if (const auto sub = host.find("{s}"); sub != std::string::npos) {
        // Only the first "{s}" is replaced; the braces of any later one make IsPlainHost fail.
        host.replace(sub, 3, "*");
    }
    return IsPlainHost(host) ? std::string(scheme) + host : std::string();
}

std::vector<std::pair<std::string, std::string>> SecurityHeaders(std::string_view tileUrl) {
    // With no tile origin, img-src stays "'self' data:" alone.
    const std::string tiles = TileOrigin(tileUrl);
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
         "img-src 'self' data:" +
             (tiles.empty() ? std::string() : " " + tiles) +
             "; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cache-Control", "no-store"},
    };
}

}  // namespace serwer
