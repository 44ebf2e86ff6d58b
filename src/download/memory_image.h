#pragma once
// The unit's memory as the server assembles it from a download: 1024 pages of 256 bytes, each
// with what the analysis learnt about it. Each reading fills an image of its own, so readings
// run side by side. The blocks it is made from are described in protocol/wire.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/wire.h"

namespace serwer {

inline constexpr int kImageSize = kPageCount * kPageSize;  // 262144
// A slot whose page came this many times is no longer asked for, valid or not.
inline constexpr int kMaxReceiveCount = 3;

struct TPageSlot {
    std::array<std::uint8_t, kPageSize> Data;
    bool Valid;
    std::int32_t Checksum;
    std::int32_t PageNumber;
    // Blocks stored into the slot, counted from -1: the first stored block makes it 0.
    std::int32_t ReceiveCount;
};

struct TMemoryImage {
    std::array<TPageSlot, kPageCount> Slots;
    // Page number of the end block found by the latest analysis; -1 when it found none.
    std::int32_t LastPage = -1;
    // The conversion errors of the blocks after the end block whose page number is not BCD, in
    // the order of the latest analysis; such blocks are skipped.
    std::vector<std::string> SkippedBlocks;

    TMemoryImage() { Clear(); }

    // Every page back to "never received": data erased, not valid, no block counted. LastPage
    // stays.
    void Clear();

    // Analyses the whole download as received (still escaped) into the slots and LastPage, and
    // returns the smallest page number up to LastPage that is still wanted, or -1. Throws
    // ConversionError on a page or end-block number with a digit A-F up to the end block; slots
    // written before it stay as they are. Later blocks with such a number go to SkippedBlocks.
    std::int32_t ParseDownload(std::string_view text);

    // The 262144 bytes of the data file: Data of slot 0, then slot 1, up to slot 1023.
    std::string WriteTo() const;
};

}  // namespace serwer
