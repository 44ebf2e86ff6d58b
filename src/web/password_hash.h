#pragma once
// The web view's password is never kept: "serwer.ini" holds a salted, slow hash of it, so that
// whoever reads the file learns nothing they could log in with. The text names its method and
// work so that either can grow without breaking older files:
//   pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>
#include <optional>
#include <string>
#include <string_view>

namespace serwer {

// OWASP's figure for PBKDF2-HMAC-SHA256 (2023): a guess costs an attacker as much as a login.
inline constexpr int kPasswordHashIterations = 600000;

// A new random salt each call, so equal passwords give different texts.
std::string MakePasswordHash(std::string_view password, int iterations = kPasswordHashIterations);

// True when `stored` is a hash text this program can check.
bool IsPasswordHash(std::string_view stored);

// True when `password` gives `stored`; the hashes are compared in constant time. False for a
// `stored` that is no hash text.
bool CheckPassword(std::string_view password, std::string_view stored);

// `count` random bytes from the system's generator as hexadecimal digits (a session token).
std::string RandomHex(std::size_t count);

// SHA-256 of `text` as hexadecimal digits.
std::string Sha256Hex(std::string_view text);

}  // namespace serwer
