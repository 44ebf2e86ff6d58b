#include "download/download_complete.h"

#include <gtest/gtest.h>

#include "protocol/conversion_error.h"
#include "protocol/escaping.h"

namespace serwer {
namespace {

using namespace std::string_literals;

const std::string kEnd = "\xDC\xBA";

std::string Filler(std::size_t count) {
    return std::string(count, 'x');
}

TEST(IsDownloadComplete, Cases) {
    struct Case {
        const char* legend;
        std::string plain;  // escaped before the test, as the unit sends it
        bool complete;
        int number;
    } const cases[] = {
        {"empty", "", false, -7},
        {"end block twice with the same number",
         Filler(300) + kEnd + "\x01\x23" + kEnd + "\x01\x23", true, 123},
        {"end block once", Filler(300) + kEnd + "\x01\x23", false, -7},
        {"end block once, then garbage", kEnd + "\x01\x23" + Filler(400), false, -7},
        {"two numbers differ", kEnd + "\x01\x23" + kEnd + "\x01\x24", false, -7},
        {"marker without its number bytes", Filler(5) + kEnd + "\x01", false, -7},
        {"second marker cut before its number", kEnd + "\x01\x23" + kEnd + "\x01", false, -7},
        // The 256-byte window starts at the first number byte.
        {"second copy ends on the window's last byte",
         kEnd + "\x01\x23" + Filler(250) + kEnd + "\x01\x23", true, 123},
        {"second copy's number runs past the window",
         kEnd + "\x01\x23" + Filler(251) + kEnd + "\x01\x23", false, -7},
        // Numbers with a byte 0x03, 0x10 or 0x1B travel escaped; the pieces below cut them right
        // after the ESC too.
        {"number 1000 travels escaped", kEnd + "\x10\x00"s + kEnd + "\x10\x00"s, true, 1000},
        {"number 0003 travels escaped", kEnd + "\x00\x03"s + kEnd + "\x00\x03"s, true, 3},
        {"number 0010 travels escaped", kEnd + "\x00\x10"s + kEnd + "\x00\x10"s, true, 10},
        {"number 0103 travels escaped", kEnd + "\x01\x03"s + kEnd + "\x01\x03"s, true, 103},
        {"number 1003 travels escaped", kEnd + "\x10\x03"s + kEnd + "\x10\x03"s, true, 1003},
        {"only the first marker counts",
         kEnd + "\x00\x05"s + Filler(300) + kEnd + "\x00\x07"s + kEnd + "\x00\x07"s, false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const std::string wire = EscapeText(c.plain);
        int number = -7;
        EXPECT_EQ(IsDownloadComplete(wire, number), c.complete);
        EXPECT_EQ(number, c.number);

        // Collected in pieces of every size, the incremental test agrees at every step.
        for (std::size_t piece = 1; piece <= 7; ++piece) {
            DownloadEndTest growing;
            int growingNumber = -7;
            bool complete = false;
            for (std::size_t at = 0; at < wire.size() && !complete; at += piece) {
                growing.Append(std::string_view(wire).substr(at, piece));
                int wholeNumber = -7;
                const bool whole = IsDownloadComplete(wire.substr(0, at + piece), wholeNumber);
                complete = growing.IsComplete(growingNumber);
                ASSERT_EQ(complete, whole) << "piece " << piece << " at " << at;
            }
            EXPECT_EQ(growingNumber, c.number) << "piece " << piece;
        }
    }
}

TEST(IsDownloadComplete, NonDecimalNumberIsAConversionError) {
    int number = 0;
    EXPECT_THROW(IsDownloadComplete(kEnd + "\x00\x1A"s + kEnd + "\x00\x1A"s, number),
                 ConversionError);
    EXPECT_THROW(IsDownloadComplete(kEnd + "\x00\x12"s + kEnd + "\xF0\x12", number),
                 ConversionError);
    // A stray ESC stays in the text this test reads, so it can stand in for a number byte.
    EXPECT_THROW(IsDownloadComplete(kEnd + "\x1B\x41" + kEnd + "\x00\x12"s, number),
                 ConversionError);
}

}  // namespace
}  // namespace serwer
