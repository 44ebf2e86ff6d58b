/*
 * Tests the password hashing functions and the command that turns the first line of its input into
 * a setting line. Hashes are made with 1000 iterations so the tests stay quick. The tests check
 * the text layout of a stored hash, that only the exact password matches, and that the plain
 * password never shows in what is stored or printed. RunWithInput runs the command over temporary
 * files so that its status and output can be read back.
 */
#include "web/password_hash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "web/password_command.h"

namespace serwer {
namespace {

TEST(PasswordHash, ChecksOnlyTheRightPasswordAndNeverHoldsIt) {
    const std::string stored = MakePasswordHash("tajne hasło", 1000);
    // The stored text starts with the scheme and the iteration count, each followed by '$'.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("tajne"), std::string::npos);
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckPassword("tajne hasło", stored));
    // One changed character ('ł' against 'l') is enough to fail.
    EXPECT_FALSE(CheckPassword("tajne haslo", stored));
    EXPECT_FALSE(CheckPassword("", stored));
    // Two hashes of the same password and count differ, so each call draws its own salt.
    EXPECT_NE(MakePasswordHash("tajne hasło", 1000), stored) << "the salt is random";
    // Without a count, the stored text shows 600000 iterations.
    EXPECT_EQ(MakePasswordHash("x").rfind("pbkdf2-sha256$600000$", 0), 0u);
}

TEST(PasswordHash, TextsThatAreNoHash) {
    const std::string good = MakePasswordHash("x", 1000);
    // The prefix "pbkdf2-sha256$1000$" is 19 characters long, so the salt is the 32 characters
    // after it, and the hash starts at offset 52, after the '$' at 51.
    const std::string salt = good.substr(19, 32);
    const std::string hash = good.substr(52);
    // Each text breaks one part of a good hash: the scheme, a count that is zero, negative or
    // followed by junk, an empty salt, a shortened hash, a trailing '$', or a salt with foreign
    // characters.
    for (const std::string& text : {
             std::string(""),
             std::string("tajne"),
             "pbkdf2-sha1$1000$" + salt + "$" + hash,
             "pbkdf2-sha256$0$" + salt + "$" + hash,
             "pbkdf2-sha256$-5$" + salt + "$" + hash,
             "pbkdf2-sha256$1000x$" + salt + "$" + hash,
             "pbkdf2-sha256$1000$$" + hash,
             "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(2),
             "pbkdf2-sha256$1000$" + salt + "$" + hash + "$",
             "pbkdf2-sha256$1000$zz" + salt.substr(2) + "$" + hash,
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsPasswordHash(text));
        EXPECT_FALSE(CheckPassword("x", text));
    }
    // The unchanged hash still checks, so each failure above comes from its own alteration.
    EXPECT_TRUE(CheckPassword("x", good));
}

// The command with `input` as its standard input (a pipe, not a terminal).
std::pair<int, std::string> RunWithInput(const std::string& input) {
    // Temporary files give the command an input that is not a terminal, and an output that can be
    // read back.
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fputs(input.c_str(), in);
    // Rewinds to the start so the command reads the input from its first byte.
    std::rewind(in);
    const int status = RunPasswordCommand(in, out, err, 1000);
    // Output is read back from the start once the command has written it.
    std::rewind(out);
    std::string printed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        printed += buffer;
    }
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return {status, printed};
}

TEST(PasswordCommand, PrintsTheSettingLineForTheFirstLineOfInput) {
    const auto [status, printed] = RunWithInput("moje hasło\r\nreszta\n");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(printed.rfind("WWWHaslo=pbkdf2-sha256$1000$", 0), 0u) << printed;
    ASSERT_EQ(printed.back(), '\n');
    // Drops the 9-character "WWWHaslo=" prefix and the final newline, leaving only the stored
    // hash.
    const std::string stored = printed.substr(9, printed.size() - 10);
    EXPECT_TRUE(CheckPassword("moje hasło", stored));
    EXPECT_EQ(printed.find("moje"), std::string::npos);

    // Both empty input and a lone newline give status 1 and print nothing.
    for (const char* empty : {"", "\n"}) {
        const auto [refused, nothing] = RunWithInput(empty);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(nothing, "");
    }
}

}  // namespace
}  // namespace serwer
