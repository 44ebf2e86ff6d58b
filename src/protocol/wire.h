#pragma once
// The bytes of the download dialogue, as the server and a unit both frame them.
//
// A unit's memory is 1024 pages of 256 bytes. Asked for it, the unit sends every page as a page
// block and then its end block twice; the server asks again for a page whose block came damaged
// and, once the data file is stored, tells the unit to erase its memory. There is no length field
// and no terminator: the markers alone cut the stream into blocks, so page data that happen to
// hold a marker pair cut a block short (its checksum then fails).
//
// Sizes here are before escaping. On the wire a block is escaped as a whole and a command's
// parameters byte by byte (protocol/escaping.h); markers and command codes are none of the
// escaped values, so they travel as they stand. Page numbers are two packed BCD bytes
// (protocol/bcd.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace serwer {

// --- the unit's memory ---

inline constexpr int kPageCount = 1024;
inline constexpr int kPageSize = 256;
// What erased memory reads as. A unit leaves bytes 249..254 of its last page erased, and the
// server judges that page by them; pages the server never received are kept as erased too.
inline constexpr std::uint8_t kErasedByte = 0xFF;

// --- blocks from the unit ---

// Page block: kPageMarker0 kPageMarker1, the page number, 256 data bytes, a checksum byte.
inline constexpr std::uint8_t kPageMarker0 = 0xAB;
inline constexpr std::uint8_t kPageMarker1 = 0xCD;
// End block: kEndMarker0 kEndMarker1 and the number of the unit's last page.
inline constexpr std::uint8_t kEndMarker0 = 0xDC;
inline constexpr std::uint8_t kEndMarker1 = 0xBA;

inline constexpr std::size_t kMarkerSize = 2;
inline constexpr std::size_t kPageNumberSize = 2;  // two BCD bytes, four digits
// The checksum is the sum of the 260 bytes before it (marker, number and data), modulo 256.
inline constexpr std::size_t kPageBlockSize = kMarkerSize + kPageNumberSize + kPageSize + 1;
inline constexpr std::size_t kEndBlockSize = kMarkerSize + kPageNumberSize;

// --- commands from the server ---

// Then the unit identifier, as the status record carries it.
inline constexpr std::uint8_t kDownloadRequestCode = 0xAD;
// Then the page number of the block wanted again.
inline constexpr std::uint8_t kPageRepeatCode = 0xAC;
// The erase command has no code of its own: it is the unit's end block sent back to it, end
// marker and last page number.

// The unit's answer once its memory is erased. It may come among other bytes, so it is looked
// for anywhere in the answer.
inline constexpr std::string_view kEraseConfirmation = "KKKKKK";

}  // namespace serwer
