/*
 * Checks the unit's memory image and the bytes it sends from it. A page block frames one 256-byte
 * page with a marker, the page number in BCD and a checksum. An end block carries a number in BCD
 * after its own marker. BuildDownload escapes the page blocks for pages 0 to lastPage and follows
 * them with the end blocks. Memory seeded with the same number comes out the same.
 */
#include "unit-sim/unit_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "protocol/escaping.h"

namespace serwer::unit_sim {
namespace {

std::uint8_t Byte(const std::string& bytes, std::size_t at) {
    // at() throws on a short block instead of reading past it.
    return std::uint8_t(bytes.at(at));
}

TEST(UnitMemory, PageBlockIsFramedAndSummed) {
    const UnitMemory memory = UnitMemory::FromSeed(7);
    const std::string block = PageBlock(1023, memory.Page(1023));
    ASSERT_EQ(block.size(), kPageBlockSize);
    EXPECT_EQ(Byte(block, 0), 0xAB);
    EXPECT_EQ(Byte(block, 1), 0xCD);
    // 1023 in BCD is the digit pairs 10 and 23, one byte each.
    EXPECT_EQ(Byte(block, 2), 0x10);  // 1023 in BCD
    EXPECT_EQ(Byte(block, 3), 0x23);
    EXPECT_TRUE(std::equal(block.begin() + 4, block.begin() + 260, memory.Page(1023).begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    // The checksum covers marker, number and data: the 260 bytes before it.
    const unsigned sum = std::accumulate(block.begin(), block.begin() + 260, 0u,
                                         [](unsigned s, char c) { return s + std::uint8_t(c); });
    EXPECT_EQ(Byte(block, 260), sum % 256);

    // Marking a page damaged changes only the checksum byte.
    const std::string damaged = PageBlock(1023, memory.Page(1023), /*damaged=*/true);
    EXPECT_EQ(damaged.substr(0, 260), block.substr(0, 260));
    EXPECT_NE(damaged[260], block[260]);
}

TEST(UnitMemory, EndBlockCarriesTheNumberInBcd) {
    EXPECT_EQ(EndBlock(123), std::string("\xDC\xBA\x01\x23"));
    EXPECT_EQ(EndBlock(0), std::string("\xDC\xBA\x00\x00", 4));
    // Four BCD digits hold at most 9999.
    EXPECT_THROW(EndBlock(10000), std::invalid_argument);
}

TEST(UnitMemory, SeededMemoryIsRepeatableAndLeavesTheMarkersOut) {
    // With the second argument 10, pages up to 10 hold data, page 10 only in its first half, and
    // later pages are all 0xFF.
    const UnitMemory a = UnitMemory::FromSeed(42, 10);
    const UnitMemory b = UnitMemory::FromSeed(42, 10);
    const UnitMemory c = UnitMemory::FromSeed(43, 10);
    EXPECT_TRUE(std::ranges::equal(a.Page(3), b.Page(3)));
    EXPECT_FALSE(std::ranges::equal(a.Page(3), c.Page(3)));
    for (int page = 0; page < 10; ++page) {
        // No data byte equals the first byte of the page-block marker or of the end-block marker.
        EXPECT_EQ(std::ranges::count(a.Page(page), 0xAB), 0) << page;
        EXPECT_EQ(std::ranges::count(a.Page(page), 0xDC), 0) << page;
    }
    // The last page is half written, so the server's test of its bytes 249..254 passes.
    EXPECT_NE(std::ranges::count(a.Page(10), 0xFF), 256);
    EXPECT_TRUE(std::all_of(a.Page(10).begin() + 128, a.Page(10).end(),
                            [](std::uint8_t x) { return x == 0xFF; }));
    EXPECT_EQ(std::ranges::count(a.Page(11), 0xFF), 256);
    // Page numbers run from 0 to 1023.
    EXPECT_THROW(a.Page(1024), std::out_of_range);
}

TEST(UnitMemory, DownloadIsEscapedBlocksThenEndBlocks) {
    UnitMemory memory = UnitMemory::FromSeed(3, 2);
    memory.Page(1)[0] = 0x10;  // must travel as ESC 0x04
    DownloadOptions options;
    options.lastPage = 2;
    options.damagedPages = {1};

    const std::string wire = BuildDownload(memory, options);
    EXPECT_NE(wire.find("\x1B\x04"), std::string::npos);
    const std::string expected = PageBlock(0, memory.Page(0)) + PageBlock(1, memory.Page(1), true) +
                                 PageBlock(2, memory.Page(2)) + EndBlock(2) + EndBlock(2);
    EXPECT_EQ(UnescapeText(wire), expected);

    options.endBlocks = std::vector<int>{2, 7};
    EXPECT_EQ(UnescapeText(BuildDownload(memory, options)).substr(3 * kPageBlockSize),
              EndBlock(2) + EndBlock(7));
    // An empty list means no end blocks at all, unlike leaving it unset.
    options.endBlocks = std::vector<int>{};
    EXPECT_EQ(UnescapeText(BuildDownload(memory, options)).size(), 3 * kPageBlockSize);
}

}  // namespace
}  // namespace serwer::unit_sim
