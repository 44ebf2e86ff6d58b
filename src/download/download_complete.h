#pragma once
// Whether a download being received has ended: the unit closes it with its end block sent twice,
// so a single copy (possibly bytes of page data that look like one) does not end it.
#include <string_view>

namespace serwer {

// True when the first end marker 0xDC 0xBA of the unescaped text has its two BCD number bytes,
// and a second marker with both its number bytes lies within the 256 bytes that start at the
// first number byte, carrying the same number; that number then goes to `endBlockNumber`, which
// is left alone otherwise. Throws ConversionError when either number holds a digit A-F.
bool IsDownloadComplete(std::string_view text, int& endBlockNumber);

}  // namespace serwer
