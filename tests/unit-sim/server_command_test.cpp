/*
 * Checks that NextServerCommand reads one command from the front of the bytes the server has sent
 * so far. It returns the command's kind, its parameters and the number of stream bytes it took, or
 * nothing while the bytes so far are only the start of a command.
 */
#include "unit-sim/server_command.h"

#include <gtest/gtest.h>

#include <optional>

namespace serwer::unit_sim {
namespace {

using Kind = ServerCommandKind;

// Commands as the server writes them, and the beginnings that must wait for more bytes.
TEST(ServerCommand, ReadsCommandsOffTheStream) {
    // The expected parameters are given with escape pairs undone, so they can be shorter than the
    // stream bytes counted in length.
    const struct {
        const char* legend;
        std::string stream;
        // Length counts the raw stream bytes the command used. In the download case it is 12 of 13
        // bytes, leaving the last byte for the next call.
        std::optional<Kind> kind;  // nothing: more bytes needed
        std::string parameters;
        std::size_t length;
    } cases[] = {
        {"download request, escaped identifier",
         std::string("\xAD\x01\x1B\x04\x1B\x1B\x1B\x02\x00\x00\x00\x07\xAC", 13),
         Kind::kDownloadRequest, std::string("\x01\x10\x1B\x03\x00\x00\x00\x07", 8), 12},
        {"page 5", std::string("\xAC\x00\x05", 3), Kind::kPageRepeat, std::string("\x00\x05", 2),
         3},
        {"page 1000", std::string("\xAC\x1B\x04\x00", 4), Kind::kPageRepeat,
         std::string("\x10\x00", 2), 4},
        {"erase 1003", "\xDC\xBA\x1B\x04\x1B\x02", Kind::kErase, "\x10\x03", 6},
        {"stray ESC stands for itself", "\xAC\x1B\x41", Kind::kPageRepeat, "\x1B\x41", 3},
        {"unknown byte", "\x41\xAC", Kind::kUnknownByte, "\x41", 1},
        {"0xDC without 0xBA", "\xDC\x41", Kind::kUnknownByte, "\xDC", 1},
        {"empty", "", std::nullopt, "", 0},
        {"download request cut short", "\xAD\x01\x02", std::nullopt, "", 0},
        {"cut inside an escape pair", "\xAC\x00\x1B", std::nullopt, "", 0},
        {"lone 0xDC", "\xDC", std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const auto command = NextServerCommand(c.stream);
        // Whether a command is found must match the case before its fields are read. ASSERT ends
        // this case's checks so a missing command is never dereferenced.
        ASSERT_EQ(command.has_value(), c.kind.has_value());
        if (command) {
            EXPECT_EQ(command->kind, *c.kind);
            EXPECT_EQ(command->parameters, c.parameters);
            // An unknown byte, including a 0xDC not followed by 0xBA, is returned alone with
            // length 1, so the next call starts at the following byte.
            EXPECT_EQ(command->length, c.length);
        }
    }
}

}  // namespace
}  // namespace serwer::unit_sim
