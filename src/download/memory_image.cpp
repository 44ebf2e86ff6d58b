#include "download/memory_image.h"

#include <algorithm>
#include <limits>
#include <span>

#include "protocol/bcd.h"
#include "protocol/conversion_error.h"
#include "protocol/escaping.h"

namespace serwer {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Where a block's page number and data start, counted from its marker.
constexpr std::size_t kNumberOffset = kMarkerSize;
constexpr std::size_t kDataOffset = kMarkerSize + kPageNumberSize;

// Last-page rule: the unit leaves these bytes of its last page erased; byte 255 is not looked at.
constexpr std::size_t kLastPageMarkFirst = 249;
constexpr std::size_t kLastPageMarkEnd = 255;

// The page number of the block or end block whose marker is at `marker`, a four-digit decimal
// number; ConversionError naming the digits when they are not BCD.
std::int32_t PageNumberAt(Bytes u, std::size_t marker) {
    return std::int32_t(BcdPairToNumber(u[marker + kNumberOffset], u[marker + kNumberOffset + 1]));
}

bool IsPageMarkerAt(Bytes u, std::size_t i) {
    // A page marker counts only with at least five bytes from it to the end of the data.
    return i + kDataOffset < u.size() && u[i] == kPageMarker0 && u[i + 1] == kPageMarker1;
}

bool IsEndMarkerAt(Bytes u, std::size_t i) {
    return i + 1 < u.size() && u[i] == kEndMarker0 && u[i + 1] == kEndMarker1;
}

// Stores the block whose marker is at `marker` and that the boundary at `boundary` closes.
void StoreBlock(TMemoryImage& image, Bytes u, std::size_t marker, std::size_t boundary,
                bool afterEndBlock) {
    const std::size_t dataStart = marker + kDataOffset;
    if (dataStart + kPageSize > u.size()) {
        return;  // cut short by the end of the data
    }
    const auto checksum = u[boundary - 1];
    // The checksum covers marker, page number and data: 260 bytes.
    unsigned sum = 0;
    for (std::size_t k = marker; k < dataStart + kPageSize; ++k) {
        sum += u[k];
    }
    std::int32_t page = 0;
    try {
        page = PageNumberAt(u, marker);
    } catch (const ConversionError& error) {
        // After the end blocks come the replies to page repeats, and whatever else a unit or the
        // network adds: such a block is not worth the whole reading.
        if (!afterEndBlock) {
            throw;
        }
        image.SkippedBlocks.push_back(error.what());
        return;
    }
    if (page >= kPageCount) {
        return;
    }
    TPageSlot& slot = image.Slots[std::size_t(page)];
    std::copy_n(u.begin() + std::ptrdiff_t(dataStart), kPageSize, slot.Data.begin());
    slot.Valid = (sum % 256) == checksum;
    slot.Checksum = checksum;
    slot.PageNumber = page;
    ++slot.ReceiveCount;
}

// The unit's last page is judged by its erased end, whatever its checksum says.
void ApplyLastPageRule(TPageSlot& last) {
    last.Valid =
        std::all_of(last.Data.begin() + kLastPageMarkFirst, last.Data.begin() + kLastPageMarkEnd,
                    [](std::uint8_t b) { return b == kErasedByte; });
}

// The smallest page number up to LastPage that is still wanted, or -1.
std::int32_t FirstWantedPage(const TMemoryImage& image) {
    for (std::int32_t page = 0; page <= image.LastPage; ++page) {
        const TPageSlot& slot = image.Slots[std::size_t(page)];
        if (!slot.Valid && slot.ReceiveCount < kMaxReceiveCount) {
            return page;
        }
    }
    return -1;
}

}  // namespace

void TMemoryImage::Clear() {
    for (TPageSlot& slot : Slots) {
        slot.Data.fill(kErasedByte);
        slot.Valid = false;
        slot.Checksum = 0;
        slot.PageNumber = -1;
        slot.ReceiveCount = -1;
    }
}

// The scan cuts the unescaped data at boundaries: a page marker, an end marker, the end of the
// data. A block runs from its marker to the next boundary; its checksum is the byte just before
// that boundary, and its data are the 256 bytes after its page number, so a marker pair inside
// page data cuts the block there and the piece fails its checksum.
//
// Page repeats are appended to the download text after the unit's end blocks. So the first end
// block that closes a block fixes LastPage, and the scan then goes on over the rest, where only a
// page marker opens a block: each repeated page lands in its slot and counts like any other
// block, while the second copy of the end block, and any later end marker, only closes a block
// and never becomes a block of its own.
//
// Nothing outside the image is touched: a block whose data would run past the end of the data is
// not stored; a block numbered 1024 or above is not stored; an end block numbered 1024 or above
// means the unit claims its whole memory, so LastPage becomes 1023 and every page is looked at,
// but the last-page rule is not applied (page 1023 is not the unit's last page then); an end
// block cut off before its number leaves LastPage at -1, as does a scan without an end block,
// and then no page is wanted.
std::int32_t TMemoryImage::ParseDownload(std::string_view text) {
    const std::string unescaped = UnescapeStream(text);
    const Bytes u(reinterpret_cast<const std::uint8_t*>(unescaped.data()), unescaped.size());
    const std::size_t length = u.size();

    LastPage = -1;
    SkippedBlocks.clear();
    bool lastPageRuleApplies = false;
    bool endBlockSeen = false;
    // The position of the open block's marker; kNoBlock while none is open. (A plain sentinel:
    // g++ 12 at -O3 takes an optional here for uninitialised.)
    constexpr std::size_t kNoBlock = std::numeric_limits<std::size_t>::max();
    std::size_t openBlock = kNoBlock;

    for (std::size_t i = 0; i <= length; ++i) {
        const bool pageMarker = IsPageMarkerAt(u, i);
        const bool endMarker = IsEndMarkerAt(u, i);
        if (!pageMarker && !endMarker && i != length) {
            continue;
        }
        if (openBlock != kNoBlock) {
            StoreBlock(*this, u, openBlock, i, endBlockSeen);
            openBlock = kNoBlock;
            if (endMarker && !endBlockSeen) {
                endBlockSeen = true;
                if (i + kEndBlockSize <= length) {
                    const std::int32_t last = PageNumberAt(u, i);
                    lastPageRuleApplies = last < kPageCount;
                    LastPage = std::min(last, kPageCount - 1);
                }
                // Past the end block; the loop steps onto the byte after it.
                i += kEndBlockSize - 1;
                continue;
            }
        }
        if (i < length && (pageMarker || (endMarker && !endBlockSeen))) {
            openBlock = i;
        }
    }

    if (lastPageRuleApplies) {
        ApplyLastPageRule(Slots[std::size_t(LastPage)]);
    }
    return FirstWantedPage(*this);
}

std::string TMemoryImage::WriteTo() const {
    std::string bytes;
    bytes.reserve(kImageSize);
    for (const TPageSlot& slot : Slots) {
        bytes.append(reinterpret_cast<const char*>(slot.Data.data()), slot.Data.size());
    }
    return bytes;
}

}  // namespace serwer
