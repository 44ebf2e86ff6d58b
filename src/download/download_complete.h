#pragma once
// Whether a download being received has ended: the unit closes it with its end block sent twice,
// so a single copy (possibly bytes of page data that look like one) does not end it.
#include <cstddef>
#include <string_view>

#include "protocol/escaping.h"

namespace serwer {

// True when the first end marker (kEndMarker0 kEndMarker1) of the unescaped text has its two BCD
// number bytes, and a second marker with both its number bytes lies within the 256 bytes that start
// at the first number byte, carrying the same number; that number then goes to `endBlockNumber`,
// which is left alone otherwise. Throws ConversionError when either number holds a digit A-F. An
// ESC that is the text's last byte is not looked at: its code byte has not arrived yet.
bool IsDownloadComplete(std::string_view text, int& endBlockNumber);

// The same test over a download that grows while it is collected: each call looks only at what
// is new, so a unit that sends a long text does not make every pass go over all of it again.
class DownloadEndTest {
public:
    void Append(std::string_view escapedBytes) { unescaper_.Append(escapedBytes); }
    // IsDownloadComplete of everything appended so far.
    bool IsComplete(int& endBlockNumber);

private:
    StreamingUnescaper unescaper_;
    std::size_t searchFrom_ = 0;  // no end marker starts before this point
};

}  // namespace serwer
