#pragma once
// ESC byte-stuffing of the link to the tracking units. The three values 0x03, 0x10 and 0x1B never
// travel as themselves inside a message; each goes as ESC plus a code byte. Framing bytes ("$",
// page markers, command headers) are not stuffed, so a data byte equal to one of them is not
// either. Byte strings are 8-bit clean std::string.
#include <cstdint>
#include <string>
#include <string_view>

namespace serwer {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kDle = 0x10;
// Code bytes that follow ESC on the wire.
inline constexpr std::uint8_t kEscapedEtx = 0x02;  // ESC 0x02 stands for 0x03
inline constexpr std::uint8_t kEscapedDle = 0x04;  // ESC 0x04 stands for 0x10
inline constexpr std::uint8_t kEscapedEsc = kEsc;  // ESC ESC stands for ESC

std::string EscapeText(std::string_view text);

// An ESC that starts no known pair (a stray one, or one at the very end) is kept as it is, and
// the byte after it is read again on its own.
std::string UnescapeText(std::string_view text);

// The page parser's variant: a stray ESC is dropped together with the byte after it, and a final
// ESC is dropped. Same result as UnescapeText on anything EscapeText can produce.
std::string UnescapeStream(std::string_view stream);

// UnescapeText of a text that arrives in pieces, without going over what arrived earlier again:
// after any sequence of Append calls, Text() equals UnescapeText of everything appended. An ESC
// at the end stands as itself until the next byte shows whether it starts a pair.
class StreamingUnescaper {
public:
    void Append(std::string_view bytes);
    const std::string& Text() const { return text_; }
    // True when the last byte of Text() is an ESC whose next byte has not come yet.
    bool EscPending() const { return escPending_; }

private:
    std::string text_;
    bool escPending_ = false;
};

}  // namespace serwer
