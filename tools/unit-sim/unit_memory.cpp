/*
 * Builds a unit's memory, either erased or filled from a seeded generator, and frames it the way a
 * unit sends it. Each page becomes a block of marker, BCD page number, data and checksum, and the
 * page blocks are followed by the end blocks. The whole download is escaped in one pass at the
 * end. Page access checks the page number against the page count.
 */
#include "unit-sim/unit_memory.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

#include "protocol/bcd.h"
#include "protocol/escaping.h"

namespace serwer::unit_sim {
namespace {

// Valid pages are 0..kPageCount-1, and both Page accessors and FromSeed check against this range.
void RequirePage(int page) {
    if (page < 0 || page >= kPageCount) {
        throw std::out_of_range("page number outside 0..1023: " + std::to_string(page));
    }
}

// Flipping the lowest bit turns a byte that starts a marker into one that starts none.
constexpr std::uint8_t kMarkerStartFlip = 0x01;

std::uint8_t AvoidMarkerStart(std::uint8_t byte) {
    return byte == kPageMarker0 || byte == kEndMarker0 ? std::uint8_t(byte ^ kMarkerStartFlip)
                                                       : byte;
}

}  // namespace

// All kPageCount pages exist from the start, so any checked page number indexes inside bytes_.
UnitMemory::UnitMemory() : bytes_(std::size_t(kPageCount) * kPageSize, kErasedByte) {}

UnitMemory UnitMemory::FromSeed(std::uint32_t seed, int lastPage) {
    RequirePage(lastPage);
    UnitMemory memory;
    std::mt19937 random(seed);  // the engine's sequence is fixed by the standard
    // lastPage full pages plus half of the next one. With a page block of 261 bytes, a page holds
    // 256 data bytes, so lastPage 2 writes 2*256 + 128 = 640 bytes.
    const std::size_t written = std::size_t(lastPage) * kPageSize + kPageSize / 2;
    for (std::size_t i = 0; i < written; i += 4) {
        const std::uint32_t word = random();
        // Each 32-bit draw supplies four bytes, lowest first, and the bound on i + k stops partway
        // through a word at the written limit.
        for (std::size_t k = 0; k < 4 && i + k < written; ++k) {
            memory.bytes_[i + k] = AvoidMarkerStart(std::uint8_t(word >> (8 * k)));
        }
    }
    return memory;
}

PageData UnitMemory::Page(int page) const {
    RequirePage(page);
    return PageData(bytes_.data() + std::size_t(page) * kPageSize, kPageSize);
}

std::span<std::uint8_t, kPageSize> UnitMemory::Page(int page) {
    RequirePage(page);
    return std::span<std::uint8_t, kPageSize>(bytes_.data() + std::size_t(page) * kPageSize,
                                              kPageSize);
}

std::uint8_t PageChecksum(int page, PageData data) {
    const auto number = ToBcdPair(page);
    // The sum starts as unsigned and is cut to 8 bits only at the end, which gives the modulo-256
    // checksum.
    const unsigned header = kPageMarker0 + kPageMarker1 + number[0] + number[1];
    return std::uint8_t(std::accumulate(data.begin(), data.end(), header));
}

std::string PageBlock(int page, PageData data, bool damaged) {
    const auto number = ToBcdPair(page);
    std::string block;
    block.reserve(kPageBlockSize);
    block += char(kPageMarker0);
    block += char(kPageMarker1);
    block += char(number[0]);
    block += char(number[1]);
    block.append(data.begin(), data.end());
    const std::uint8_t checksum = PageChecksum(page, data);
    // Adding 1 wraps 255 to 0, so a damaged checksum always differs from the correct one.
    block += char(damaged ? std::uint8_t(checksum + 1) : checksum);
    return block;
}

std::string EndBlock(int number) {
    const auto bcd = ToBcdPair(number);
    return {char(kEndMarker0), char(kEndMarker1), char(bcd[0]), char(bcd[1])};
}

std::vector<int> EndBlockNumbers(const DownloadOptions& options) {
    return options.endBlocks ? *options.endBlocks
                             : std::vector<int>{options.lastPage, options.lastPage};
}

std::string BuildDownload(const UnitMemory& memory, const DownloadOptions& options) {
    // This check also keeps memory.Page below from throwing, because pages 0..lastPage all exist
    // in the memory.
    if (options.lastPage < 0 || options.lastPage >= kPageCount) {
        throw std::invalid_argument("last page outside 0..1023: " +
                                    std::to_string(options.lastPage));
    }
    std::string plain;
    plain.reserve(std::size_t(options.lastPage + 1) * kPageBlockSize + 2 * kEndBlockSize);
    for (int page = 0; page <= options.lastPage; ++page) {
        plain += PageBlock(page, memory.Page(page), options.damagedPages.contains(page));
    }
    for (const int number : EndBlockNumbers(options)) {
        plain += EndBlock(number);
    }
    // Escaping is done once over all the blocks together rather than block by block, so the result
    // is the plain stream escaped as a whole.
    return EscapeText(plain);
}

}  // namespace serwer::unit_sim
