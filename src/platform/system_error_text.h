#pragma once
// The system's own words for an errno value, as they go into the operator's messages. One place,
// thread-safe (unlike strerror).
#include <string>
#include <system_error>

namespace serwer {

inline std::string SystemErrorText(int error) {
    return std::system_category().message(error);
}

}  // namespace serwer
