#pragma once
// A parameterised case's legend as its test name, so that a failing row names itself: letters
// and digits stay, every other run of characters becomes one '_'.
#include <cctype>
#include <string>
#include <string_view>

namespace serwer::test {

inline std::string LegendName(std::string_view legend) {
    std::string name;
    for (const char c : legend) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? std::string("unnamed") : name;
}

}  // namespace serwer::test
