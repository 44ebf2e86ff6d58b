#pragma once
// The unit's recorded memory and how the unit sends it: every page as a page block, then the end
// block, each escaped as a whole (the blocks are described in protocol/wire.h).
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "protocol/wire.h"

namespace serwer::unit_sim {

inline constexpr int kLastMemoryPage = kPageCount - 1;

using PageData = std::span<const std::uint8_t, kPageSize>;

class UnitMemory {
public:
    // Erased memory: every byte kErasedByte.
    UnitMemory();

    // Recorded data in pages 0 to lastPage - 1, the first half of page lastPage written and its
    // rest erased (so the server's last-page test passes), every page above it erased. The same
    // seed gives the same bytes. Data bytes are never kPageMarker0 or kEndMarker0: those start
    // the framing markers, and the server's scan would take such a pair inside the data for a block
    // boundary. The escaped values 0x03, 0x10 and 0x1B do occur.
    static UnitMemory FromSeed(std::uint32_t seed, int lastPage = kLastMemoryPage);

    // std::out_of_range outside 0..1023.
    PageData Page(int page) const;
    std::span<std::uint8_t, kPageSize> Page(int page);

private:
    std::vector<std::uint8_t> bytes_;
};

// The checksum of a page block: marker, page number and data, modulo 256.
std::uint8_t PageChecksum(int page, PageData data);

// One page block, unescaped (261 bytes). A damaged block carries a wrong checksum.
// std::invalid_argument for a page number outside 0..9999.
std::string PageBlock(int page, PageData data, bool damaged = false);

// One end block, unescaped (4 bytes).
std::string EndBlock(int number);

struct DownloadOptions {
    int lastPage = kLastMemoryPage;  // pages 0..lastPage are sent, in order
    // Pages whose block carries a wrong checksum in this transmission.
    std::set<int> damagedPages;
    // The numbers of the end blocks sent after the pages, in order. Nothing: the end block
    // twice, both with lastPage, as a unit sends it; an empty list sends no end block.
    std::optional<std::vector<int>> endBlocks;
};

// The end-block numbers the options stand for.
std::vector<int> EndBlockNumbers(const DownloadOptions& options);

// The whole download as it travels: the page blocks, then the end blocks, escaped.
// std::invalid_argument when lastPage is outside 0..1023.
std::string BuildDownload(const UnitMemory& memory, const DownloadOptions& options);

}  // namespace serwer::unit_sim
