/*
 * Tests for TMemoryImage, which takes an escaped download of 256-byte pages from the unit and
 * files each page block into its numbered slot. ParseDownload returns the smallest page still
 * wanted, or -1, and records the last page named by the end block. Each test builds plain byte
 * streams from the helpers below and escapes them as the unit would. The tests then check the
 * result, the slots, LastPage and SkippedBlocks. Slots persist across ParseDownload calls until
 * Clear, so several tests run repeated analyses over a growing wire.
 */
#include "download/memory_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "protocol/conversion_error.h"
#include "protocol/escaping.h"

namespace serwer {
namespace {

using namespace std::string_literals;

// Page data whose neighbouring bytes never form a marker pair; bytes 249..254 erased (0xFF), as
// the unit leaves them on its last page.
std::string PageData(int seed) {
    // Byte i gets (seed*7 + i*13) mod 256. For seed 3 and i 2 that is (21 + 26) mod 256 = 47.
    std::string data(kPageSize, '\0');
    for (int i = 0; i < kPageSize; ++i) {
        data[std::size_t(i)] = char((seed * 7 + i * 13) % 256);
    }
    for (int i = 249; i <= 254; ++i) {
        data[std::size_t(i)] = char(0xFF);
    }
    // Byte 255 is left non-erased, so only 249..254 match what the unit leaves on its last page.
    data[255] = 0x55;
    return data;
}

// Packs the last four decimal digits two per byte, high nibble first. For example 2000 gives
// digits 2,0,0,0 and the bytes 0x20 0x00.
std::string Bcd(int number) {
    const int d[] = {number / 1000 % 10, number / 100 % 10, number / 10 % 10, number % 10};
    return {char(d[0] << 4 | d[1]), char(d[2] << 4 | d[3])};
}

// `block` followed by the sum of its bytes modulo 256 (+ `damage`).
std::string WithChecksum(const std::string& block, int damage = 0) {
    // A block with bytes 1, 2, 3 sums to 6 and gets 6 appended. With damage 1 it gets 7, which the
    // parser must reject as a bad checksum.
    unsigned sum = 0;
    for (const char c : block) {
        sum += std::uint8_t(c);
    }
    return block + char((sum + unsigned(damage)) % 256);
}

// Page marker, number bytes as given, data, checksum.
std::string BlockWithNumberBytes(const std::string& number, const std::string& data,
                                 int damage = 0) {
    // The number bytes are taken as given, so tests can pass values that are not BCD or that lie
    // beyond 1023.
    return WithChecksum("\xAB\xCD" + number + data, damage);
}

std::string Page(int page, const std::string& data) {
    return BlockWithNumberBytes(Bcd(page), data);
}
std::string Page(int page) {
    return Page(page, PageData(page));
}
// Same bytes as Page(page) except the checksum, which is off by one.
std::string DamagedPage(int page) {
    return BlockWithNumberBytes(Bcd(page), PageData(page), 1);
}
std::string EndBlock(int last) {
    return "\xDC\xBA" + Bcd(last);
}
// The unit sends its end block twice.
std::string EndBlocks(int last) {
    return EndBlock(last) + EndBlock(last);
}

// Takes `data` by value, so the caller's copy stays unchanged.
std::string WithByte(std::string data, std::size_t at, char value) {
    data[at] = value;
    return data;
}

std::string Bytes(const std::array<std::uint8_t, kPageSize>& data) {
    return std::string(data.begin(), data.end());
}

class MemoryImageTest : public ::testing::Test {
protected:
    // 1024 slots are too big for a thread's stack in the server, so tests keep it on the heap too.
    std::unique_ptr<TMemoryImage> image_ = std::make_unique<TMemoryImage>();
    TMemoryImage& image = *image_;

    // Parses `plain` as the unit sends it, escaped.
    std::int32_t Parse(const std::string& plain) { return image.ParseDownload(EscapeText(plain)); }

    // Checks a slot in its cleared state: all data 0xFF, not valid, checksum 0, and page number
    // and receive count both -1.
    void ExpectUntouched(int page) {
        const TPageSlot& slot = image.Slots[std::size_t(page)];
        EXPECT_EQ(Bytes(slot.Data), std::string(kPageSize, '\xFF')) << page;
        EXPECT_FALSE(slot.Valid) << page;
        EXPECT_EQ(slot.Checksum, 0) << page;
        EXPECT_EQ(slot.PageNumber, -1) << page;
        EXPECT_EQ(slot.ReceiveCount, -1) << page;
    }
};

TEST_F(MemoryImageTest, ResultAndLastPage) {
    const std::string p0 = Page(0), p1 = Page(1), p2 = Page(2), p3 = Page(3);
    // Page 0's data gets the end marker and number 1 written at offset 100. Page 0 is therefore
    // cut short, which makes it bad, and the last page becomes 1, hence the expected result 0 and
    // last page 1.
    const std::string cutByEndMarker = Page(0, PageData(0).replace(100, 4, "\xDC\xBA" + Bcd(1)));
    struct Case {
        const char* legend;
        std::string plain;
        std::int32_t result;
        std::int32_t lastPage;
    } const cases[] = {
        {"all pages, last page erased at 249..254 (its byte 255 is not)",
         p0 + p1 + p2 + p3 + EndBlocks(3), -1, 3},
        {"last page never sent counts as received", p0 + p1 + p2 + EndBlocks(3), -1, 3},
        {"last page with a good checksum but a byte of 249..254 written",
         p0 + p1 + p2 + Page(3, WithByte(PageData(3), 252, 0)) + EndBlocks(3), 3, 3},
        {"last page with a bad checksum but erased at its end",
         p0 + p1 + p2 + DamagedPage(3) + EndBlocks(3), -1, 3},
        {"a page below the last missing", p0 + p2 + p3 + EndBlocks(3), 1, 3},
        {"several missing: the smallest", p0 + p3 + EndBlocks(3), 1, 3},
        {"a damaged page", p0 + DamagedPage(1) + DamagedPage(2) + p3 + EndBlocks(3), 1, 3},
        {"pages above the last are never reported", p0 + p1 + DamagedPage(5) + EndBlocks(1), -1, 1},
        {"bytes before the first block are ignored", "junk\x01\xAB" + p0 + p1 + EndBlocks(1), -1,
         1},
        {"end marker inside page data ends the page there and fixes the last page",
         cutByEndMarker + p1 + p2 + p3 + EndBlocks(3), 0, 1},
        {"no end block: nothing wanted", p0 + DamagedPage(1), -1, -1},
        {"end block cut off before its number", p0 + DamagedPage(1) + "\xDC\xBA\x00"s, -1, -1},
        {"end block numbered 1024 or above claims the whole memory", p0 + p1 + EndBlocks(2000), 2,
         1023},
        {"an end marker with no block open opens a block",
         WithChecksum(EndBlock(0) + PageData(0)) + EndBlocks(1), -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Clear resets the slots between cases. The cases expecting last page -1 after earlier
        // cases set it show that ParseDownload resets LastPage itself, since Clear leaves it
        // alone.
        image.Clear();
        EXPECT_EQ(Parse(c.plain), c.result);
        EXPECT_EQ(image.LastPage, c.lastPage);
    }
}

TEST_F(MemoryImageTest, BlocksFillTheirSlots) {
    const std::string data1023 = WithByte(PageData(7), 0, 0x42);
    // The last page is 0 and page 0 is good, so the damaged page 123 above it is not reported and
    // the result is -1.
    EXPECT_EQ(Parse(Page(0) + DamagedPage(123) + Page(1023, data1023) + EndBlocks(0)), -1);

    const TPageSlot& s0 = image.Slots[0];
    EXPECT_EQ(Bytes(s0.Data), PageData(0));
    EXPECT_TRUE(s0.Valid);
    EXPECT_EQ(s0.PageNumber, 0);
    // A receive count of 0 after one block: the count starts at -1 and rises by one per block
    // received.
    EXPECT_EQ(s0.ReceiveCount, 0);
    EXPECT_EQ(s0.Checksum, std::uint8_t(Page(0).back()));

    // Bytes 0x01 0x23 are page 123, bytes 0x10 0x23 page 1023.
    const TPageSlot& s123 = image.Slots[123];
    EXPECT_EQ(Bytes(s123.Data), PageData(123));
    EXPECT_FALSE(s123.Valid);
    EXPECT_EQ(s123.Checksum, std::uint8_t(DamagedPage(123).back()));
    EXPECT_EQ(s123.PageNumber, 123);
    EXPECT_EQ(image.Slots[1023].PageNumber, 1023);
    EXPECT_EQ(Bytes(image.Slots[1023].Data), data1023);
    ExpectUntouched(1);
    ExpectUntouched(122);
}

TEST_F(MemoryImageTest, PageNumbersBeyondTheImageAreIgnored) {
    // Number 1024 and the bytes 0x99 0x99 (9999) both lie beyond the 1024 slots. Their blocks are
    // dropped, and the following Page(1) still lands in slot 1.
    EXPECT_EQ(Parse(Page(0) + BlockWithNumberBytes(Bcd(1024), PageData(1)) +
                    BlockWithNumberBytes("\x99\x99", PageData(2)) + Page(1) + EndBlocks(1)),
              -1);
    EXPECT_TRUE(image.Slots[0].Valid);
    EXPECT_TRUE(image.Slots[1].Valid);
    for (int page = 2; page < kPageCount; ++page) {
        ExpectUntouched(page);
    }
}

TEST_F(MemoryImageTest, ShortBlockAtTheEndIsNotStored) {
    // The second block stops at 200 bytes, before its checksum, so slot 1 stays cleared. No end
    // block is present, so nothing is wanted.
    EXPECT_EQ(Parse(Page(0) + Page(1).substr(0, 200)), -1);
    EXPECT_TRUE(image.Slots[0].Valid);
    ExpectUntouched(1);
}

TEST_F(MemoryImageTest, LaterBlockOfTheSamePageWins) {
    // The damaged and good blocks of page 1 both count, giving receive count 1. The good one comes
    // last, so the slot ends valid.
    EXPECT_EQ(Parse(Page(0) + DamagedPage(1) + Page(1) + EndBlocks(2)), -1);
    EXPECT_TRUE(image.Slots[1].Valid);
    EXPECT_EQ(image.Slots[1].ReceiveCount, 1);

    image.Clear();
    EXPECT_EQ(Parse(Page(0) + Page(1) + DamagedPage(1) + EndBlocks(2)), 1);
    EXPECT_FALSE(image.Slots[1].Valid);
    EXPECT_EQ(image.Slots[1].ReceiveCount, 1);
}

TEST_F(MemoryImageTest, PageStopsBeingWantedAfterThreeBlocks) {
    // Every analysis counts the blocks of the whole download again.
    const std::string wire = EscapeText(Page(0) + DamagedPage(1) + Page(2) + EndBlocks(3));
    // No Clear between calls, so page 1's receive count grows by one per analysis: 0, 1, 2, then
    // 3. At 3 the page is no longer reported, even though it is still invalid.
    EXPECT_EQ(image.ParseDownload(wire), 1);
    EXPECT_EQ(image.ParseDownload(wire), 1);
    EXPECT_EQ(image.ParseDownload(wire), 1);
    EXPECT_EQ(image.ParseDownload(wire), -1);
    EXPECT_EQ(image.Slots[1].ReceiveCount, 3);
    EXPECT_FALSE(image.Slots[1].Valid);
}

TEST_F(MemoryImageTest, TransportEscapingIsUndoneBeforeTheChecksum) {
    std::string data = PageData(0);
    // Three bytes that EscapeText turns into two-byte ESC sequences, as the assertion on the wire
    // checks.
    data.replace(10, 3, "\x03\x10\x1B");
    const std::string wire = EscapeText(Page(0, data) + EndBlocks(0));
    ASSERT_NE(wire.find("\x1B\x02\x1B\x04\x1B\x1B"), std::string::npos);
    EXPECT_EQ(image.ParseDownload(wire), -1);
    EXPECT_TRUE(image.Slots[0].Valid);
    EXPECT_EQ(Bytes(image.Slots[0].Data), data);

    // A stray ESC disappears with the byte after it; a final ESC disappears alone.
    std::string stray = EscapeText(Page(0) + DamagedPage(1) + EndBlocks(2) + Page(1));
    // Offsets 40..59 of the wire hold no ESC, so inserting at 50 cannot split an existing escape
    // pair.
    ASSERT_EQ(stray.substr(40, 20).find('\x1B'), std::string::npos);
    // ESC followed by 'A' is dropped as a pair, leaving page 0's data intact.
    stray.insert(50, "\x1B\x41");
    stray += '\x1B';
    image.Clear();
    EXPECT_EQ(image.ParseDownload(stray), -1);
    EXPECT_EQ(Bytes(image.Slots[0].Data), PageData(0));
    EXPECT_TRUE(image.Slots[0].Valid);
    // The good Page(1) appended after the end blocks replaces the damaged one, so slot 1 ends
    // valid.
    EXPECT_TRUE(image.Slots[1].Valid) << "the reply closes at the end, before the dropped ESC";
}

TEST_F(MemoryImageTest, NonDecimalNumberIsAConversionError) {
    try {
        // The nibble 0xA is not a decimal digit. The error text names the two bytes as the hex
        // digits 001A.
        Parse(Page(0) + BlockWithNumberBytes("\x00\x1A"s, PageData(1)) + EndBlocks(1));
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("001A"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(image.Slots[0].Valid) << "slots written before the error stay";

    // A non-decimal number in the end block throws as well.
    EXPECT_THROW(Parse(Page(0) + "\xDC\xBA\x00\x0B"s), ConversionError);
}

TEST_F(MemoryImageTest, RepeatedPagesAppendedAfterTheEndBlocksAreAnalysed) {
    // The download as collected, then each reply written at its end, as the reception does.
    std::string wire =
        EscapeText(Page(0) + DamagedPage(1) + DamagedPage(2) + Page(3, PageData(3)) + EndBlocks(3));
    // Page 1 and page 2 are damaged, and 1 is the smaller, so 1 is reported.
    EXPECT_EQ(image.ParseDownload(wire), 1);

    wire += EscapeText(Page(1));
    // The reply fixes page 1, so the next wanted page is 2.
    EXPECT_EQ(image.ParseDownload(wire), 2);
    EXPECT_TRUE(image.Slots[1].Valid);
    EXPECT_EQ(image.Slots[1].ReceiveCount, 2) << "the download's block and the reply";
    EXPECT_EQ(Bytes(image.Slots[1].Data), PageData(1));

    // A reply cut short, then a full one.
    wire += EscapeText(Page(2).substr(0, 100));
    // The cut reply lacks its checksum and is not stored, so page 2 is still wanted.
    EXPECT_EQ(image.ParseDownload(wire), 2);
    wire += EscapeText(Page(2));
    EXPECT_EQ(image.ParseDownload(wire), -1);
    EXPECT_TRUE(image.Slots[2].Valid);
    EXPECT_EQ(Bytes(image.Slots[2].Data), PageData(2));
    EXPECT_EQ(image.LastPage, 3) << "the first end block keeps its number";

    // The second copy of the end block names page 3 but never becomes a block of page 3.
    EXPECT_EQ(Bytes(image.Slots[3].Data), PageData(3));
    // Page 3 arrives once in each of four analyses, so its count goes from -1 to 3.
    EXPECT_EQ(image.Slots[3].ReceiveCount, 3);  // one per analysis
    EXPECT_TRUE(image.Slots[0].Valid);
}

TEST_F(MemoryImageTest, BlockAfterTheEndBlocksWithANonDecimalNumberIsSkipped) {
    std::string wire = EscapeText(Page(0) + DamagedPage(1) + EndBlocks(2));
    EXPECT_EQ(image.ParseDownload(wire), 1);
    // A reply (or stray bytes) whose page number is no BCD: skipped, the page stays wanted.
    wire += EscapeText(BlockWithNumberBytes("\x00\x1A"s, PageData(1)));
    // Unlike within the download itself, a bad number after the end blocks is recorded in
    // SkippedBlocks instead of throwing.
    EXPECT_EQ(image.ParseDownload(wire), 1);
    EXPECT_EQ(image.SkippedBlocks, std::vector<std::string>{"'001A' is not a valid integer value"});
    EXPECT_FALSE(image.Slots[1].Valid);
    wire += EscapeText(Page(1));
    EXPECT_EQ(image.ParseDownload(wire), -1);
    // The list has one entry, not two, although the bad block has now been seen by two analyses.
    EXPECT_EQ(image.SkippedBlocks.size(), 1u) << "each analysis lists the blocks it skipped";
    EXPECT_EQ(Bytes(image.Slots[1].Data), PageData(1));
}

TEST_F(MemoryImageTest, ReplyWithAnEndMarkerOrAFarPageNumberTouchesNothingElse) {
    std::string wire = EscapeText(Page(0) + DamagedPage(1) + EndBlocks(2));
    EXPECT_EQ(image.ParseDownload(wire), 1);
    // After the end blocks, a page numbered 5000, a stray end block for page 7 and a good page 1
    // are appended. Only page 1 has any effect: LastPage stays 2 and slot 7 is untouched.
    wire += EscapeText(BlockWithNumberBytes(Bcd(5000), PageData(1)) + EndBlock(7) + Page(1));
    EXPECT_EQ(image.ParseDownload(wire), -1);
    EXPECT_EQ(image.LastPage, 2);
    EXPECT_TRUE(image.Slots[1].Valid);
    ExpectUntouched(7);
}

TEST_F(MemoryImageTest, ArbitraryBytesNeverLeaveTheImage) {
    // Pieces that stress the scan: markers near the end, numbers above 1023, stray ESCs.
    const std::string pieces[] = {"\xAB\xCD", "\xDC\xBA",        "\x1B",
                                  "\x99\x99", "\x10\x23",        "\x00\x01"s,
                                  Page(4),    DamagedPage(1000), std::string(300, 'x'),
                                  "\x1B\x04"};
    // The fixed seed makes every round reproducible.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string wire;
        // Up to 39 pieces per round, drawn with repetition.
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) {
            wire += pieces[random() % std::size(pieces)];
        }
        try {
            const std::int32_t result = image.ParseDownload(wire);
            EXPECT_GE(result, -1);
            EXPECT_LT(result, kPageCount);
        } catch (const ConversionError&) {
        }
        EXPECT_GE(image.LastPage, -1);
        EXPECT_LT(image.LastPage, kPageCount);
    }
}

TEST_F(MemoryImageTest, WriteToGivesAllSlotsInOrderAndClearResetsThem) {
    // A fresh image writes 1024 slots of 256 bytes, all 0xFF.
    EXPECT_EQ(image.WriteTo(), std::string(kImageSize, '\xFF'));
    EXPECT_EQ(Parse(Page(0) + Page(1023) + EndBlocks(0)), -1);
    const std::string bytes = image.WriteTo();
    // 262144 = 1024 * 256.
    ASSERT_EQ(bytes.size(), 262144u);
    EXPECT_EQ(bytes.substr(0, kPageSize), PageData(0));
    EXPECT_EQ(bytes.substr(kPageSize, kPageSize), std::string(kPageSize, '\xFF'));
    EXPECT_EQ(bytes.substr(1023 * kPageSize), PageData(1023));

    image.Clear();
    // The earlier parse set LastPage to 0, and Clear keeps it.
    EXPECT_EQ(image.LastPage, 0) << "Clear leaves the last page alone";
    ExpectUntouched(0);
    ExpectUntouched(1023);
}

}  // namespace
}  // namespace serwer
