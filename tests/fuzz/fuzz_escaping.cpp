// Escaping round trip: whatever the bytes, escaping and unescaping give them back, and the
// streaming unescaper agrees with the whole-text one wherever the text is cut.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "protocol/escaping.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string escaped = serwer::EscapeText(input);
    FUZZ_CHECK(serwer::UnescapeText(escaped) == input);
    FUZZ_CHECK(serwer::UnescapeStream(escaped) == input);

    const std::string unescaped = serwer::UnescapeText(input);
    FUZZ_CHECK(unescaped.size() <= input.size());
    serwer::UnescapeStream(input);

    // Cut the input in pieces whose sizes come from its own first byte.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
    serwer::StreamingUnescaper streaming;
    for (std::size_t at = 0; at < size; at += piece) {
        streaming.Append(input.substr(at, piece));
    }
    FUZZ_CHECK(streaming.Text() == unescaped);
    return 0;
}
