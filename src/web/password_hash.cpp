/*
 * Stores passwords as "pbkdf2-sha256$iterations$salt$hash", with salt and hash in hex.
 * MakePasswordHash draws a random 16-byte salt and derives a 32-byte PBKDF2-HMAC-SHA256 key.
 * CheckPassword parses the stored text, derives again with its salt and iteration count, and
 * compares the results in constant time. Random hex and SHA-256 of text serve session tokens.
 * OpenSSL failures throw SerwerError; stored text that does not parse just fails the check.
 */
#include "web/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/errors.h"

namespace serwer {
namespace {

constexpr std::string_view kMethod = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr int kMaxIterations = 100000000;

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high nibble comes first: 0xA7 gives 'a' and then '7'.
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0xFu];
    }
    return out;
}

std::optional<Bytes> FromHex(std::string_view text) {
    // An odd length is refused, since each byte needs two digits.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* first = text.data() + 2 * i;
        // Both characters must be hex digits in either case. "fg" stops after one character and is
        // refused by the end check.
        const auto [end, error] = std::from_chars(first, first + 2, bytes[i], 16);
        if (error != std::errc() || end != first + 2) {
            return std::nullopt;
        }
    }
    return bytes;
}

Bytes RandomBytes(std::size_t count) {
    Bytes bytes(count);
    // A failed draw throws rather than hand out a salt or token that may be predictable.
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw SerwerError("Brak liczb losowych z generatora systemu");
    }
    return bytes;
}

Bytes Pbkdf2(std::string_view password, const Bytes& salt, int iterations) {
    Bytes hash(kHashBytes);
    // The output is kHashBytes long, the same length ReadStoredHash demands of a stored hash.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(hash.size()), hash.data()) != 1) {
        throw SerwerError("Nie można obliczyć skrótu hasła");
    }
    return hash;
}

struct StoredHash {
    int iterations = 0;
    Bytes salt;
    Bytes hash;
};

std::optional<StoredHash> ReadStoredHash(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        // Splitting on '$' keeps empty parts, so "a$$b" gives three parts. When no '$' is left,
        // substr runs to the end of the text.
        const std::size_t end = text.find('$', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // There must be exactly four parts: method, iteration count, salt and hash.
    if (parts.size() != 4 || parts[0] != kMethod) {
        return std::nullopt;
    }
    StoredHash stored;
    const auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), stored.iterations);
    auto salt = FromHex(parts[2]);
    auto hash = FromHex(parts[3]);
    // The count must be a plain decimal number from 1 to kMaxIterations, the salt must not be
    // empty, and the hash must be 32 bytes. Anything else makes the text unusable rather than
    // raising an error.
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || stored.iterations < 1 ||
        stored.iterations > kMaxIterations || !salt || salt->empty() || !hash ||
        hash->size() != kHashBytes) {
        return std::nullopt;
    }
    stored.salt = std::move(*salt);
    stored.hash = std::move(*hash);
    return stored;
}

}  // namespace

std::string MakePasswordHash(std::string_view password, int iterations) {
    const Bytes salt = RandomBytes(kSaltBytes);
    const Bytes hash = Pbkdf2(password, salt, iterations);
    return std::string(kMethod) + '$' + std::to_string(iterations) + '$' +
           Hex(salt.data(), salt.size()) + '$' + Hex(hash.data(), hash.size());
}

// True only when the text parses completely; no password is involved.
bool IsPasswordHash(std::string_view stored) {
    return ReadStoredHash(stored).has_value();
}

bool CheckPassword(std::string_view password, std::string_view stored) {
    const std::optional<StoredHash> expected = ReadStoredHash(stored);
    if (!expected) {
        return false;
    }
    const Bytes hash = Pbkdf2(password, expected->salt, expected->iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ. Both buffers are kHashBytes
    // long, the stored one because of ReadStoredHash's check.
    return CRYPTO_memcmp(hash.data(), expected->hash.data(), kHashBytes) == 0;
}

// `count` bytes give 2 × `count` digits, so 32 bytes give a 64-digit token.
std::string RandomHex(std::size_t count) {
    const Bytes bytes = RandomBytes(count);
    return Hex(bytes.data(), bytes.size());
}

std::string Sha256Hex(std::string_view text) {
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(digest, sizeof digest);
}

}  // namespace serwer
