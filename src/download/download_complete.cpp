#include "download/download_complete.h"

#include <cstdint>
#include <string>

#include "protocol/bcd.h"
#include "protocol/escaping.h"
#include "protocol/wire.h"

namespace serwer {
namespace {

constexpr std::size_t kSecondCopyWindow = 256;
constexpr char kEndMarker[] = {char(kEndMarker0), char(kEndMarker1)};
constexpr std::string_view kEndMarkerText(kEndMarker, kMarkerSize);

// The two number bytes at `at`, when both lie inside `text`.
bool EndNumberAt(std::string_view text, std::size_t at, int& number) {
    if (at + kPageNumberSize > text.size()) {
        return false;
    }
    number = BcdPairToNumber(std::uint8_t(text[at]), std::uint8_t(text[at + 1]));
    return true;
}

// The test over an unescaped text whose first end marker starts at `first` (or nowhere).
bool CompleteFromFirstMarker(std::string_view t, std::size_t first, int& endBlockNumber) {
    int firstNumber = 0;
    if (first == std::string_view::npos || !EndNumberAt(t, first + kMarkerSize, firstNumber)) {
        return false;
    }
    const std::string_view window = t.substr(first + kMarkerSize, kSecondCopyWindow);
    const std::size_t second = window.find(kEndMarkerText);
    int secondNumber = 0;
    if (second == std::string_view::npos ||
        !EndNumberAt(window, second + kMarkerSize, secondNumber)) {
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
