// The server's side of the download dialogue over real loopback sockets: the test plays the unit
// on a plain client socket while a TcpServer runs one dialogue operation on the accepted
// connection. Every test runs in its own current directory, where the log files land.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "legend_name.h"
#include "loopback_client.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/command_number.h"
#include "download/download_request.h"
#include "download/memory_image.h"
#include "download/receive_pages.h"
#include "download/remote_erase.h"
#include "platform/errors.h"
#include "platform/tcp_server.h"
#include "protocol/escaping.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using SteadyClock = std::chrono::steady_clock;

// Every wait of the test's own side ends by this limit at the latest.
constexpr auto kPatience = 5s;

// Short waits keep each dialogue test to a fraction of a second, while the 500 ms deadlines still
// leave room for the test's own pauses, such as the 60 ms wait in a receive case.
Timings ShortTimings() {
    Timings timings;
    timings.receivePoll = 10ms;
    timings.beforeDownloadRequest = 20ms;
    timings.afterDownloadRequest = 5ms;
    timings.pageRepeatDeadline = 500ms;
    timings.beforePageRepeat = 20ms;
    timings.beforeErase = 20ms;
    timings.eraseDeadline = 500ms;
    return timings;
}

using Unit = test::LoopbackClient;

// Reads a whole file as raw bytes; a file that does not exist gives an empty string.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // Each search restarts one byte past the last match, so overlapping occurrences are counted
    // too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Log entries end in CR LF.
int EntryCount(const std::string& logFile) {
    return Occurrences(ReadFile(logFile), "\r\n");
}

// --- download text pieces, before escaping ---

std::string Bcd(int number) {
    // NumberToBcd gives two bytes, four decimal digits, one digit per half-byte; for example, 123
    // becomes 0x01 0x23.
    const auto bytes = NumberToBcd(number);
    return {char(bytes[0]), char(bytes[1])};
}

// Data with bytes 249..254 erased, as the unit leaves its last page.
std::string PageData(char fill) {
    std::string data(kPageSize, fill);
    for (int i = 249; i <= 254; ++i) {
        data[std::size_t(i)] = char(0xFF);
    }
    return data;
}

// A block is the two marker bytes, the two number bytes, the data, then a checksum byte equal to
// the sum of all earlier bytes mod 256. A damage of 1 makes the checksum one too high, so the
// block no longer checks.
std::string Block(const std::string& number, const std::string& data, int damage = 0) {
    std::string block = "\xAB\xCD"s + number + data;
    unsigned sum = 0;
    for (const char c : block) {
        sum += std::uint8_t(c);
    }
    return block + char((sum + unsigned(damage)) % 256);
}

std::string Page(int page, char fill = 'A') {
    return Block(Bcd(page), PageData(fill));
}
std::string DamagedPage(int page) {
    return Block(Bcd(page), PageData('A'), 1);
}
std::string EndBlocks(int last) {
    // The end marker and the last page number, given twice, as the download's end test expects.
    return "\xDC\xBA"s + Bcd(last) + "\xDC\xBA"s + Bcd(last);
}

// Pages 0 to 2 as the unit sends them, page 1 damaged.
std::string DownloadWithDamagedPage1() {
    // Escaped as a whole, because the unit sends the download escaped.
    return EscapeText(Page(0) + DamagedPage(1) + Page(2) + EndBlocks(2));
}

// Runs one dialogue operation on the server's side of a fresh loopback connection and records
// how it ended; the server closes the connection afterwards.
class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDir_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "dialogue_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
    }
    void TearDown() override {
        server_.reset();
        fs::current_path(previousDir_);
        fs::remove_all(dir_);
    }

    // A new server for each connection, so one test can run several dialogues in turn.
    std::unique_ptr<Unit> Connect(std::function<void(Connection&)> work) {
        // The old server goes first, and the flag and promise are reset, so each dialogue starts
        // with a fresh outcome.
        server_.reset();
        started_ = false;
        outcome_ = {};
        server_ = std::make_unique<TcpServer>(
            TcpServerHandlers{.onExecute = [this, work](Connection& connection) {
                // exchange lets only the first call run the work and set the promise, which can be
                // set once; any later call only closes its connection.
                if (!started_.exchange(true)) {
                    try {
                        work(connection);
                        outcome_.set_value(std::nullopt);
                    } catch (const std::exception& error) {
                        // The message of any std::exception becomes the outcome, which the tests
                        // search for a part of the expected text.
                        outcome_.set_value(error.what());
                    }
                }
                // Closing after the work is what lets ReceiveUntilClose on the unit's side return.
                connection.Close();
            }});
        server_->Start(0);
        auto unit = std::make_unique<Unit>(server_->Port());
        EXPECT_TRUE(unit->Connected());
        return unit;
    }

    // The error message the operation ended with; nothing when it returned normally.
    std::optional<std::string> Outcome() {
        // A promise hands out its future once, so Outcome may be called only once per Connect.
        auto future = outcome_.get_future();
        // A wait that runs out is recorded as a failure, so a stuck operation ends the test
        // instead of hanging it.
        if (future.wait_for(kPatience) != std::future_status::ready) {
            ADD_FAILURE() << "the operation did not end";
            return "(still running)";
        }
        return future.get();
    }

    const Timings timings_ = ShortTimings();

private:
    fs::path previousDir_;
    fs::path dir_;
    std::unique_ptr<TcpServer> server_;
    std::atomic<bool> started_{false};
    std::promise<std::optional<std::string>> outcome_;
};

// --- numbers ---

TEST(BcdNumber, PacksFourDigitsTwoToAByteAndRefusesWhatDoesNotFit) {
    const struct {
        int number;
        std::array<std::uint8_t, 2> bytes;
    } rows[] = {{0, {0x00, 0x00}},    {5, {0x00, 0x05}},    {123, {0x01, 0x23}},
                {1000, {0x10, 0x00}}, {1023, {0x10, 0x23}}, {9999, {0x99, 0x99}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(NumberToBcd(row.number), row.bytes);
    }
    EXPECT_EQ(FourDigits(5), "0005");
    // Numbers below 0 or above 9999 have no four-digit form and throw.
    EXPECT_THROW(NumberToBcd(-1), SerwerError);
    EXPECT_THROW(NumberToBcd(10000), SerwerError);
}

// --- download request and page repeat commands ---

TEST_F(DialogueTest, DownloadRequestEscapesTheIdentifierInOneCommand) {
    // The expected wire shows 0xAD, then the identifier with 0x10 sent as 1B 04, 0x1B as 1B 1B and
    // 0x03 as 1B 02.
    const std::array<std::uint8_t, 8> id = {0x01, 0x10, 0x1B, 0x03, 0x00, 0x00, 0x00, 0x07};
    auto unit = Connect([&](Connection& c) { RequestDownload(id, c, timings_); });
    EXPECT_EQ(unit->ReceiveUntilClose(), "\xAD\x01\x1B\x04\x1B\x1B\x1B\x02\x00\x00\x00\x07"s);
    EXPECT_EQ(Outcome(), std::nullopt);
}

TEST_F(DialogueTest, PageRepeatSendsTheEscapedBcdNumberAndLogsItsDigits) {
    const struct {
        int page;
        std::string command;
        std::string logLine;
    } rows[] = {{5, "\xAC\x00\x05"s, "Repeta strony : 0005"},
                {3, "\xAC\x00\x1B\x02"s, "Repeta strony : 0003"},
                {1000, "\xAC\x1B\x04\x00"s, "Repeta strony : 1000"}};
    std::string sent;
    // All three commands go over one connection, so the unit must receive them back to back in
    // this order.
    for (const auto& row : rows) {
        sent += row.command;
    }
    auto unit = Connect([&](Connection& c) {
        for (const auto& row : rows) {
            RequestPageRepeat(row.page, c, timings_);
        }
    });
    EXPECT_EQ(unit->ReceiveUntilClose(), sent);
    EXPECT_EQ(Outcome(), std::nullopt);
    const std::string log = ReadFile("log.txt");
    for (const auto& row : rows) {
        // Each repeat writes its page number as four digits, exactly once, in log.txt.
        EXPECT_EQ(Occurrences(log, row.logLine + "\r\n"), 1) << row.logLine;
    }
}

TEST_F(DialogueTest, PageRepeatDiscardsWhatTheUnitWasStillSending) {
    auto unit = Connect([&](Connection& c) {
        const auto deadline = SteadyClock::now() + kPatience;
        // Waits until the unit's bytes are in the input buffer, so there is something for the
        // repeat to throw away.
        while (c.InputBufferEmpty() && SteadyClock::now() < deadline) {
            c.WaitForBytes(10ms);
        }
        RequestPageRepeat(5, c, timings_);
        // Only what comes after the command is left to read.
        c.WaitForBytes(kPatience);
        // Echoes whatever is buffered now; receiving only "reply" proves the earlier bytes were
        // discarded.
        c.Write(c.TakeInputBuffer());
    });
    unit->Send("rest of the download");
    EXPECT_EQ(unit->Receive(3), "\xAC\x00\x05"s);
    unit->Send("reply");
    EXPECT_EQ(unit->ReceiveUntilClose(), "reply");
    EXPECT_EQ(Outcome(), std::nullopt);
}

// --- page reception ---

struct UnitStep {
    // One thing the test does as the unit: read and compare bytes, send bytes, pause, or close its
    // socket.
    enum Kind { kExpect, kSend, kWait, kClose } kind;
    std::string bytes = {};
    std::chrono::milliseconds wait = {};
};
UnitStep Expect(std::string bytes) {
    return {UnitStep::kExpect, std::move(bytes)};
}
UnitStep Send(std::string bytes) {
    return {UnitStep::kSend, std::move(bytes)};
}
UnitStep Wait(std::chrono::milliseconds wait) {
    return {UnitStep::kWait, {}, wait};
}
UnitStep CloseConnection() {
    return {UnitStep::kClose};
}

// The repeat command byte 0xAC followed by page 1 in BCD, with nothing to escape.
const std::string kRepeatPage1 = "\xAC\x00\x01"s;
// 261 bytes that hold no block: the analysis finds nothing of page 1 in them.
const std::string kGarbageReply(kPageBlockSize, 'x');

// Escaping makes the wire form of a block of this data longer than a block: 100 bytes are 0x10.
std::string EscapeHeavyData() {
    std::string data = PageData('A');
    // Each 0x10 byte is escaped into two wire bytes, so the escaped block is 100 bytes longer than
    // its plain form.
    std::fill_n(data.begin(), 100, char(0x10));
    return data;
}
std::string EscapeHeavyPage1() {
    return EscapeText(Block(Bcd(1), EscapeHeavyData()));
}

// Page 1 correct after leading bytes, 300 bytes in all.
std::string Reply300() {
    const std::string block = EscapeText(Page(1));
    // Filler bytes before the escaped block bring the reply to exactly 300 bytes, so the page lies
    // past the first 261.
    return std::string(300 - block.size(), 'j') + block;
}

struct ReceiveCase {
    std::string legend;
    std::string download;
    std::vector<UnitStep> unit;
    int repeats;                       // "Repeta strony : 0001" lines; -1: not checked
    std::optional<std::string> error;  // part of the message; nothing: returns normally
    std::string page1Data = {};        // when it returns normally
    std::string err2 = {};             // a line "err2.txt" must hold
};

// gtest prints the legend instead of the raw bytes of a failing case.
void PrintTo(const ReceiveCase& row, std::ostream* out) {
    *out << row.legend;
}

std::vector<ReceiveCase> ReceiveCases() {
    const std::string heavy = EscapeHeavyPage1();
    // In the cases that give up, the second request for page 1 is the last; the page's third want
    // ends the reception with "Przekroczona ilosc powtorek" instead of a third command. A block
    // whose number is not BCD is skipped with a line in err2.txt when it comes after the end
    // block, but ends the reception when it comes before it.
    return {
        {"nothing wanted: no command",
         EscapeText(Page(0) + Page(1) + Page(2) + EndBlocks(2)),
         {},
         0,
         std::nullopt,
         PageData('A')},
        {"damaged page, then its reply whose escaped form passes 261 bytes before the block is "
         "complete",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1), Send(heavy.substr(0, 270)), Wait(60ms), Send(heavy.substr(270))},
         1,
         std::nullopt,
         EscapeHeavyData()},
        {"a reply of 300 bytes in one piece",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1), Send(Reply300())},
         1,
         std::nullopt,
         PageData('A')},
        // A reply that holds no block of the page leaves its count where it was, so the next
        // analysis wants the same page again; a damaged block would count and end the repeats.
        {"the same page wanted three times in a row",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1), Send(kGarbageReply), Expect(kRepeatPage1), Send(kGarbageReply)},
         2,
         "Przekroczona ilosc powtorek"},
        {"a missing page is wanted like a damaged one",
         EscapeText(Page(0) + Page(2) + EndBlocks(2)),
         {Expect(kRepeatPage1), Send(kGarbageReply), Expect(kRepeatPage1), Send(kGarbageReply)},
         2,
         "Przekroczona ilosc powtorek"},
        {"the unit never answers",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1)},
         1,
         "Timeout 2 min na powtorke 1 strony"},
        {"the unit closes instead of answering",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1), CloseConnection()},
         -1,
         ""},
        {"a reply whose page number is not BCD is skipped and the page asked for again",
         DownloadWithDamagedPage1(),
         {Expect(kRepeatPage1), Send(EscapeText(Block("\x00\x1A"s, PageData('B')))),
          Expect(kRepeatPage1), Send(EscapeText(Page(1)))},
         2,
         std::nullopt,
         PageData('A'),
         "pomini\xEAty blok po bloku ko\xF1""ca : '001A' is not a valid integer value\r\n"},
        {"a page number that is not BCD before the end block ends the reception",
         EscapeText(Page(0) + Block("\x00\x1A"s, PageData('A')) + EndBlocks(2)),
         {},
         0,
         "001A"},
    };
}

class ReceivePagesTest : public DialogueTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceivePagesTest, AsksForWantedPagesUntilNoneIsWantedOrItGivesUp) {
    const ReceiveCase& row = GetParam();
    SCOPED_TRACE(row.legend);
    // Too big for a connection thread's stack.
    auto image = std::make_unique<TMemoryImage>();
    // A copy, because ReceivePages appends each reply to the text it is given; the end of the test
    // compares it with the original.
    std::string downloadText = row.download;
    auto unit = Connect([&](Connection& c) { ReceivePages(*image, downloadText, c, timings_); });

    std::string replies;
    std::vector<std::string> pieces;
    for (const UnitStep& step : row.unit) {
        switch (step.kind) {
            case UnitStep::kExpect:
                // The unit reads exactly as many bytes as it expects, so any extra command is left
                // for ReceiveUntilClose to catch.
                ASSERT_EQ(unit->Receive(step.bytes.size()), step.bytes);
                break;
            case UnitStep::kSend:
                unit->Send(step.bytes);
                replies += step.bytes;
                pieces.push_back(step.bytes);
                break;
            case UnitStep::kWait:
                std::this_thread::sleep_for(step.wait);
                break;
            case UnitStep::kClose:
                unit->Close();
                break;
        }
    }
    // Unless the unit closed first, it must see the server close with no further bytes.
    if (row.unit.empty() || row.unit.back().kind != UnitStep::kClose) {
        EXPECT_EQ(unit->ReceiveUntilClose(), "") << "no further command";
    }

    const std::optional<std::string> outcome = Outcome();
    if (row.error) {
        ASSERT_TRUE(outcome.has_value()) << "expected an error";
        EXPECT_NE(outcome->find(*row.error), std::string::npos) << *outcome;
    } else {
        EXPECT_EQ(outcome, std::nullopt);
        // On a normal return, page 1's slot must be filled with the data of the good block that
        // arrived last.
        EXPECT_TRUE(image->Slots[1].Valid);
        EXPECT_EQ(std::string(image->Slots[1].Data.begin(), image->Slots[1].Data.end()),
                  row.page1Data);
    }

    // An empty err2 in a case matches any content, including a file that was never written.
    EXPECT_NE(ReadFile("err2.txt").find(row.err2), std::string::npos) << row.err2;
    const std::string log = ReadFile("log.txt");
    EXPECT_EQ(Occurrences(log, "poczatek analizy\r\n"), 1);
    if (row.repeats >= 0) {
        EXPECT_EQ(Occurrences(log, "Repeta strony : 0001\r\n"), row.repeats);
        // log.txt holds the one analysis line plus one line per repeat and nothing else.
        EXPECT_EQ(EntryCount("log.txt"), 1 + row.repeats);
    }
    // Every reply is logged as received and added to the download text.
    const std::string repeatLog = ReadFile("powtorki.txt");
    for (const std::string& piece : pieces) {
        EXPECT_NE(repeatLog.find(piece), std::string::npos);
    }
    if (!replies.empty()) {
        // The replies are appended in the order they were sent, after the original download text.
        EXPECT_EQ(downloadText, row.download + replies);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, ReceivePagesTest, ::testing::ValuesIn(ReceiveCases()),
                         [](const ::testing::TestParamInfo<ReceiveCase>& row) {
                             // Test names come from the legends, so each case's name in the report
                             // can be read.
                             return test::LegendName(row.param.legend);
                         });

// --- remote erase ---

TEST_F(DialogueTest, EraseSendsTheEscapedBcdNumberAndLogsItsDigits) {
    const struct {
        int number;
        std::string command;
        std::string digits;
    } rows[] = {{123, "\xDC\xBA\x01\x23"s, "0123"},
                {1003, "\xDC\xBA\x1B\x04\x1B\x02"s, "1003"},
                {0, "\xDC\xBA\x00\x00"s, "0000"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.digits);
        // The unit closes at once after each command, without answering.
        auto unit = Connect([&](Connection& c) { EraseUnitMemory(row.number, c, timings_); });
        EXPECT_EQ(unit->Receive(row.command.size()), row.command);
        unit->Close();
        EXPECT_EQ(Outcome(), std::nullopt);
        // Each erase writes its four digits in log.txt once; the log file carries over between the
        // dialogues of this test.
        EXPECT_EQ(Occurrences(ReadFile("log.txt"), row.digits + "\r\n"), 1);
    }
}

TEST_F(DialogueTest, EraseOfANumberWithoutFourDigitsSendsNothing) {
    // 10000 has no four-digit BCD form, so the operation fails before writing anything.
    auto unit = Connect([&](Connection& c) { EraseUnitMemory(10000, c, timings_); });
    EXPECT_EQ(unit->ReceiveUntilClose(), "");
    EXPECT_TRUE(Outcome().has_value());
}

struct EraseCase {
    std::string legend;
    std::vector<std::string> pieces;  // sent one after another, 50 ms apart
    bool close;                       // the unit closes after the last piece
    bool confirmed;
    std::optional<std::string> error;
};

void PrintTo(const EraseCase& row, std::ostream* out) {
    *out << row.legend;
}

class EraseAnswerTest : public DialogueTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseAnswerTest, LogsTheConfirmationOnlyWhenTheAnswerEndsInTime) {
    const EraseCase& row = GetParam();
    SCOPED_TRACE(row.legend);
    auto unit = Connect([&](Connection& c) { EraseUnitMemory(123, c, timings_); });
    // The erase command is the end marker followed by 0123 in BCD.
    ASSERT_EQ(unit->Receive(4), "\xDC\xBA\x01\x23"s);
    for (const std::string& piece : row.pieces) {
        unit->Send(piece);
        // The 50 ms pauses make the pieces arrive separately, so the answer has to be collected
        // over several reads.
        std::this_thread::sleep_for(50ms);
    }
    if (row.close) {
        unit->Close();
    }
    EXPECT_EQ(Outcome(), row.error);
    const std::string log = ReadFile("log.txt");
    EXPECT_EQ(Occurrences(log, "0123\r\n"), 1);
    EXPECT_EQ(Occurrences(log, "Mam potwierdzenie skasowania.\r\n"), row.confirmed ? 1 : 0);
    // The number line is always there; a second line appears only with the confirmation.
    EXPECT_EQ(EntryCount("log.txt"), row.confirmed ? 2 : 1);
}

// With a close, six K's confirm and any other answer ends quietly. While the connection stays
// open, the answer is judged only once 250 characters have come, and then the K's confirm even
// past the 250th; fewer characters wait until the erase deadline.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, EraseAnswerTest,
    ::testing::Values(
        EraseCase{"KKKKKK, then close", {"KKKKKK"}, true, true, std::nullopt},
        EraseCase{"the confirmation in two pieces", {"KKK", "KKK"}, true, true, std::nullopt},
        EraseCase{"another answer, then close", {"OK"}, true, false, std::nullopt},
        EraseCase{"KKKKKK, kept open", {"KKKKKK"}, false, false, "Timeout 2 min na kasowanie"},
        EraseCase{"250 characters, kept open",
                  {std::string(244, 'a') + "KKKKKK"},
                  false,
                  true,
                  std::nullopt},
        EraseCase{"the confirmation beyond 250 characters in the same piece",
                  {std::string(300, 'a') + "KKKKKK"},
                  false,
                  true,
                  std::nullopt}),
    [](const ::testing::TestParamInfo<EraseCase>& row) {
        return test::LegendName(row.param.legend);
    });

}  // namespace
}  // namespace serwer
