#pragma once
// The text of edPort as a port number, read the way the operator's integer fields have always
// been read: optional leading blanks, an optional sign, then decimal digits, or hexadecimal
// after "$" or "0x". Anything else fails with the standard conversion message.
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace serwer {

// "'abc' is not a valid integer value"
std::string NotAnIntegerMessage(std::string_view text);

// Throws SerwerError with NotAnIntegerMessage when the text is no 32-bit integer. The range of a
// port is checked by the server when it opens the port.
int IntegerFromText(std::string_view text);

}  // namespace serwer
