/*
 * Checks the web view's settings before Start opens anything. IsLoopbackAddress accepts
 * "localhost", any IPv4 127.x.x.x and IPv6 ::1, each parsed with inet_pton. CheckWebViewConfig
 * throws the first problem it finds: port, then password form, then a missing password off
 * loopback, then an unpaired certificate.
 */
#include "web/web_view_config.h"

#include <arpa/inet.h>

#include "platform/errors.h"
#include "web/password_hash.h"

namespace serwer {

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

void CheckWebViewConfig(const WebViewConfig& config) {
    const WebViewSettings& www = config.settings;
    if (www.port < 0 || www.port > 65535) {
        throw SerwerError("Nieprawidłowy port WWW " + std::to_string(www.port) +
                          " (dozwolone 1..65535, 0 wyłącza widok WWW)");
    }
    if (!www.passwordHash.empty() && !IsPasswordHash(www.passwordHash)) {
        throw SerwerError("WWWHaslo nie jest skrótem hasła; utwórz go poleceniem: serwer haslo");
    }
    if (www.passwordHash.empty() && !IsLoopbackAddress(www.address)) {
        throw SerwerError("Widok WWW na adresie " + www.address +
                          " wymaga hasła (WWWHaslo, polecenie: serwer haslo); bez hasła tylko "
                          "na 127.0.0.1");
    }
    // Refuses when exactly one of the two files is given.
    if (www.certificateFile.empty() != www.keyFile.empty()) {
        throw SerwerError("Dla HTTPS trzeba podać oba klucze: WWWCert i WWWKlucz");
    }
}

}  // namespace serwer
