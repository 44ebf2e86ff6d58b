/*
 * Implements ESC byte-stuffing. EscapeText replaces each of the three reserved bytes with ESC and
 * its code byte. Three decoders undo it, each with its own rule for an ESC that starts no pair.
 * PlainByteOf is the one table they all share, so adding a pair needs a case there and one in
 * EscapeText.
 */
#include "protocol/escaping.h"

#include <optional>

namespace serwer {
namespace {

// The plain byte a pair ESC <code> stands for; nothing when <code> starts no pair.
std::optional<char> PlainByteOf(std::uint8_t code) {
    switch (code) {
        case kEscapedDle:
            return char(kDle);
        case kEscapedEsc:
            return char(kEsc);
        case kEscapedEtx:
            return char(kEtx);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string EscapeText(std::string_view text) {
    std::string out;
    // The extra eighth is only a reserve; a text made entirely of reserved bytes doubles in size.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (std::uint8_t(c)) {
            case kDle:
                out += char(kEsc);
                out += char(kEscapedDle);
                break;
            case kEsc:
                out += char(kEsc);
                out += char(kEscapedEsc);
                break;
            case kEtx:
                out += char(kEsc);
                out += char(kEscapedEtx);
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    while (p < text.size()) {
        // An ESC as the last byte fails the length test and is copied as an ordinary byte.
        if (std::uint8_t(text[p]) == kEsc && p + 1 < text.size()) {
            if (const auto plain = PlainByteOf(std::uint8_t(text[p + 1]))) {
                out += *plain;
                p += 2;
                continue;
            }
        }
        out += text[p];
        ++p;
    }
    return out;
}

std::string UnescapeStream(std::string_view stream) {
    std::string out;
    out.reserve(stream.size());
    std::size_t p = 0;
    while (p < stream.size()) {
        if (std::uint8_t(stream[p]) != kEsc) {
            out += stream[p];
            ++p;
            continue;
        }
        if (p + 1 < stream.size()) {
            if (const auto plain = PlainByteOf(std::uint8_t(stream[p + 1]))) {
                out += *plain;
            }
        }
        // A stray ESC and the byte after it are skipped together. A final ESC steps past the size,
        // which ends the loop.
        p += 2;
    }
    return out;
}

void StreamingUnescaper::Append(std::string_view bytes) {
    for (const char c : bytes) {
        if (escPending_) {
            // The flag is cleared first, so the second ESC of an ESC ESC pair does not start
            // another pair.
            escPending_ = false;
            if (const auto plain = PlainByteOf(std::uint8_t(c))) {
                // The ESC stored for the previous byte is overwritten with the plain byte, so a
                // pair split across two Append calls decodes as one.
                text_.back() = *plain;
                continue;
            }
        }
        text_ += c;
        // After a stray ESC the next byte lands here as itself and, if it is an ESC, may start a
        // new pair, just as UnescapeText rereads it.
        escPending_ = std::uint8_t(c) == kEsc;
    }
}

}  // namespace serwer
