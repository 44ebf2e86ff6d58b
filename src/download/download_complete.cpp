#include "download/download_complete.h"

#include <cstdint>
#include <span>
#include <string>

#include "download/memory_image.h"
#include "protocol/byte_fields.h"
#include "protocol/escaping.h"

namespace serwer {
namespace {

constexpr std::size_t kSecondCopyWindow = 256;
constexpr char kEndMarker[] = {char(kEndMarker0), char(kEndMarker1)};
constexpr std::string_view kEndMarkerText(kEndMarker, 2);

// The two number bytes at `at`, when both lie inside `text`.
bool EndNumberAt(std::string_view text, std::size_t at, int& number) {
    if (at + 2 > text.size()) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    number = int(BcdToNumber(std::span(bytes, 2), 1, 4));
    return true;
}

// The test over an unescaped text whose first end marker starts at `first` (or nowhere).
bool CompleteFromFirstMarker(std::string_view t, std::size_t first, int& endBlockNumber) {
    int firstNumber = 0;
    if (first == std::string_view::npos || !EndNumberAt(t, first + 2, firstNumber)) {
        return false;
    }
    const std::string_view window = t.substr(first + 2, kSecondCopyWindow);
    const std::size_t second = window.find(kEndMarkerText);
    int secondNumber = 0;
    if (second == std::string_view::npos || !EndNumberAt(window, second + 2, secondNumber)) {
        return false;
    }
    if (firstNumber != secondNumber) {
        return false;
    }
    endBlockNumber = firstNumber;
    return true;
}

}  // namespace

bool IsDownloadComplete(std::string_view text, int& endBlockNumber) {
    DownloadEndTest test;
    test.Append(text);
    return test.IsComplete(endBlockNumber);
}

bool DownloadEndTest::IsComplete(int& endBlockNumber) {
    std::string_view t(unescaper_.Text());
    // An ESC the network has cut off from its code byte is no byte yet: end-block numbers such as
    // 0003 or 0010 travel escaped, and the ESC alone would read as a digit B.
    if (unescaper_.EscPending()) {
        t.remove_suffix(1);
    }
    const std::size_t first = t.find(kEndMarkerText, searchFrom_);
    // Once found, the first marker stays where it is; until then the last byte may still begin
    // one.
    searchFrom_ = first != std::string_view::npos ? first : (t.empty() ? 0 : t.size() - 1);
    return CompleteFromFirstMarker(t, first, endBlockNumber);
}

}  // namespace serwer
