#pragma once
// The error of a number or date conversion that meets malformed digits (a BCD nibble above 9) or
// values outside the calendar.
#include <stdexcept>
#include <string>

namespace serwer {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace serwer
