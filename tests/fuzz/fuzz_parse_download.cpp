// The download analysis: never touches anything outside the image, and its result and last
// page stay within the memory.
#include <cstdint>
#include <memory>
#include <string_view>

#include "download/memory_image.h"
#include "fuzz_check.h"
#include "protocol/conversion_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto image = std::make_unique<serwer::TMemoryImage>();
    image->Clear();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // Twice, as after a page repeat: counts grow, nothing leaves the image.
        for (int pass = 0; pass < 2; ++pass) {
            const int wanted = image->ParseDownload(text);
            FUZZ_CHECK(wanted >= -1 && wanted < serwer::kPageCount);
            FUZZ_CHECK(image->LastPage >= -1 && image->LastPage < serwer::kPageCount);
        }
    } catch (const serwer::ConversionError&) {
    }
    FUZZ_CHECK(image->WriteTo().size() == serwer::kImageSize);
    return 0;
}
