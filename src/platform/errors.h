#pragma once
// The one error type of the server: an exception whose message is the system's own Polish text
// (UTF-8 in memory). Failures of the server's own rules and of the platform are raised as it.
#include <stdexcept>
#include <string>

namespace serwer {

class SerwerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace serwer
