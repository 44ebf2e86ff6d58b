// The end-block test: never crashes, and the incremental form agrees with the whole-text form
// at every step of a download collected in pieces.
#include <cstdint>
#include <string>
#include <string_view>

#include "download/download_complete.h"
#include "fuzz_check.h"
#include "protocol/conversion_error.h"

namespace {

// The result, or 2 for a conversion error.
int Whole(std::string_view text, int& number) {
    try {
        return serwer::IsDownloadComplete(text, number) ? 1 : 0;
    } catch (const serwer::ConversionError&) {
        return 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
    serwer::DownloadEndTest growing;
    for (std::size_t at = 0; at < size; at += piece) {
        growing.Append(input.substr(at, piece));
        int growingNumber = -1;
        int wholeNumber = -1;
        int incremental = 0;
        try {
            incremental = growing.IsComplete(growingNumber) ? 1 : 0;
        } catch (const serwer::ConversionError&) {
            incremental = 2;
        }
        FUZZ_CHECK(incremental == Whole(input.substr(0, at + piece), wholeNumber));
        FUZZ_CHECK(growingNumber == wholeNumber);
        if (incremental != 0) {
            break;  // the collection stops here
        }
    }
    return 0;
}
