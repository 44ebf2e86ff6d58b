#pragma once
// The number a page repeat or erase command carries, as the server writes it: four digits in the
// logs, two BCD bytes (protocol/bcd.h) on the wire. A number that four digits cannot hold is
// refused before anything is logged or sent, rather than sent as bytes the unit would misread.
#include <string>

#include "protocol/bcd.h"

namespace serwer {

// The four digits of `number` with leading zeros ("%.4d"), as the logs show them. Throws
// SerwerError outside 0..9999.
std::string FourDigits(int number);

// The two BCD bytes of `number`; SerwerError outside 0..9999.
BcdPair NumberToBcd(int number);

}  // namespace serwer
