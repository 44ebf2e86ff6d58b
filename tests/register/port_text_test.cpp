/*
 * Tests IntegerFromText on port texts. Leading spaces and a sign are accepted, and "$" or "0x"
 * marks hexadecimal. Every rejected text, such as a trailing space, a bare prefix, a value too
 * large or a decimal point, throws SerwerError quoting the text.
 */
#include "register/port_text.h"

#include <gtest/gtest.h>

#include <string>

namespace serwer {
namespace {

TEST(PortTextTest, ReadsIntegersTheOperatorsWay) {
    struct Case {
        const char* text;
        int value;
    };
    // "$11AC" and "0x11ac" both give 4524, so hex digits are read in either case.
    for (const Case& c : {Case{"4500", 4500}, Case{"  4500", 4500}, Case{"+12", 12}, Case{"-1", -1},
                          Case{"$11AC", 4524}, Case{"0x11ac", 4524}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntegerFromText(c.text), c.value);
    }
    for (const char* bad : {"", "abc", "45 00", "4500 ", "0x", "$", "99999999999", "4.5"}) {
        SCOPED_TRACE(bad);
        try {
            IntegerFromText(bad);
            ADD_FAILURE() << "no error";
        } catch (const SerwerError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace serwer
