/*
 * Plays one unit against the server. SimulatedUnit::Run creates a Session bound to the options and
 * to a local result, and the Session first connects and then sends the status text, optionally
 * split into delayed pieces and followed by extra bytes. Unless told not to wait, Serve then reads
 * until the server closes or resets, the deadline passes, or an error occurs, answering download
 * requests, page repeats and erase commands as the options say. Every step becomes a timed event
 * in the result and is passed to onEvent. Exceptions become a failure, and Finish always runs
 * afterwards to set the timings and close the socket.
 */
#include "unit-sim/simulated_unit.h"

#include <algorithm>
#include <exception>
#include <span>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/cp1250.h"
#include "protocol/bcd.h"
#include "protocol/byte_fields.h"
#include "protocol/escaping.h"
#include "unit-sim/server_command.h"
#include "unit-sim/unit_socket.h"

namespace serwer::unit_sim {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The server reads 128 bytes and at most nine more while it waits for the "$".
constexpr std::size_t kMaxStatusEscapes = 9;

// Joins the pages in ascending set order; {5, 2} gives "2, 5".
std::string PageList(const std::set<int>& pages) {
    std::ostringstream out;
    const char* separator = "";
    for (const int page : pages) {
        out << separator << page;
        separator = ", ";
    }
    return out.str();
}

// Keeps the vector's order and duplicates; {3, 1, 3} gives "3, 1, 3".
std::string NumberList(const std::vector<int>& numbers) {
    std::ostringstream out;
    const char* separator = "";
    for (const int number : numbers) {
        out << separator << number;
        separator = ", ";
    }
    return out.str();
}

// Writes each byte as two upper-case hex digits separated by spaces; bytes 0x1A 0x05 give "1A 05".
std::string HexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[std::uint8_t(c) >> 4];
        text += kDigits[std::uint8_t(c) & 0x0F];
    }
    return text;
}

// The number of a page repeat or erase command, -1 when it is not BCD.
int CommandNumber(const std::string& parameters) {
    // Reads only the first two parameter bytes, so the parameters must hold at least two. The
    // parser supplies kPageNumberSize bytes.
    return FromBcdPair(std::uint8_t(parameters[0]), std::uint8_t(parameters[1])).value_or(-1);
}

// The registration as the server will read it, in UTF-8 for a terminal.
std::string RegistrationForDisplay(const std::string& field) {
    // The bytes are viewed as unsigned for BytesToText, and the text is then converted from CP1250
    // to UTF-8.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(field.data()), field.size());
    return Cp1250ToUtf8(BytesToText(bytes));
}

}  // namespace

// The fallback covers a value outside the enumerators listed.
const char* SessionEndText(SessionEnd end) {
    switch (end) {
        case SessionEnd::kNotConnected:
            return "not connected";
        case SessionEnd::kServerClosed:
            return "closed by the server";
        case SessionEnd::kUnitClosed:
            return "closed by the unit";
        case SessionEnd::kTimedOut:
            return "timed out";
        case SessionEnd::kFailed:
            return "failed";
    }
    return "?";
}

// Holds the state of one run. options_ and result_ are references to objects owned by
// SimulatedUnit::Run, so a Session must not outlive that call.
class SimulatedUnit::Session {
public:
    // The deadline is fixed here, so sessionTimeout bounds connecting, sending and serving
    // together.
    Session(const UnitOptions& options, UnitResult& result)
        : options_(options),
          result_(result),
          start_(SteadyClock::now()),
          deadline_(start_ + options.sessionTimeout) {}

    // statusOverride sends the given bytes exactly as they are, instead of a text built from the
    // status fields. Connect and SendStatus end the session themselves before returning false.
    void Run() {
        const std::string status =
            options_.statusOverride ? *options_.statusOverride : BuildStatusWire(options_.status);
        if (!Connect() || !SendStatus(status)) {
            return;
        }
        if (!options_.waitForClose) {
            End(SessionEnd::kUnitClosed, "closed the connection after the status text");
            return;
        }
        Serve();
    }

    // Run calls this once after the session ends, by any path. afterStatus is measured from the
    // moment the status text and any extra bytes were sent.
    void Finish() {
        const auto now = SteadyClock::now();
        result_.elapsed = duration_cast<milliseconds>(now - start_);
        if (result_.statusSent) {
            result_.afterStatus = duration_cast<milliseconds>(now - statusSentAt_);
        }
        socket_.Close();
    }

    // The error text is also stored in result_.error, which Tally and the command line report.
    void Fail(const std::string& error) {
        result_.error = error;
        End(SessionEnd::kFailed, "failed: " + error);
    }

private:
    // Event times count from start_, the session's start, not from the connection.
    void Event(std::string text) {
        UnitEvent event{duration_cast<milliseconds>(SteadyClock::now() - start_), std::move(text)};
        result_.events.push_back(event);
        if (options_.onEvent && !callbackFailed_) {
            // The caller's callback must not end the session half way; its failure is recorded
            // and it is not called again.
            try {
                options_.onEvent(event);
            } catch (const std::exception& error) {
                callbackFailed_ = true;
                result_.events.push_back(
                    {event.at, std::string("event callback failed: ") + error.what()});
            } catch (...) {
                callbackFailed_ = true;
                result_.events.push_back({event.at, "event callback failed"});
            }
        }
    }

    // Sets the end reason, closes the socket, and then records the text. If End is called again
    // later, that later call's reason is the one kept.
    void End(SessionEnd end, std::string text) {
        result_.end = end;
        socket_.Close();
        Event(std::move(text));
    }

    // True (and the session over) when the options say to reset here.
    bool ResetHere(ResetPoint point, const std::string& where) {
        if (options_.resetAt != point) {
            return false;
        }
        socket_.Reset();
        std::string text = "reset the connection ";
        text += where;
        End(SessionEnd::kUnitClosed, std::move(text));
        return true;
    }

    bool Connect() {
        // The connect timeout never exceeds the time left in the session; a 5 s connectTimeout
        // with 3 s left gives 3 s.
        const auto timeout = std::min(options_.connectTimeout,
                                      duration_cast<milliseconds>(deadline_ - SteadyClock::now()));
        const std::string error = socket_.Connect(options_.host, options_.port, timeout);
        if (!error.empty()) {
            result_.error = error;
            End(SessionEnd::kNotConnected, "could not connect to " + options_.host + ":" +
                                               std::to_string(options_.port) + ": " + error);
            return false;
        }
        result_.connected = true;
        Event("connected to " + options_.host + ":" + std::to_string(options_.port));
        return true;
    }

    bool Send(std::string_view bytes) {
        const std::string error = socket_.SendAll(bytes, deadline_);
        if (!error.empty()) {
            Fail(error);
            return false;
        }
        return true;
    }

    bool SendStatus(const std::string& status) {
        // Rounds the piece size up so that at most statusPieces pieces are sent; 140 bytes in 3
        // pieces gives a size of 47, sent from offsets 0, 47 and 94. Values below 1 count as 1.
        const std::size_t pieces = std::size_t(std::max(options_.statusPieces, 1));
        const std::size_t pieceSize =
            std::max<std::size_t>(1, (status.size() + pieces - 1) / pieces);
        for (std::size_t at = 0; at < status.size(); at += pieceSize) {
            // No delay is made before the first piece, and no sleep goes past the deadline.
            if (at > 0 && options_.pieceDelay.count() > 0) {
                std::this_thread::sleep_until(
                    std::min(SteadyClock::now() + options_.pieceDelay, deadline_));
            }
            if (!Send(std::string_view(status).substr(at, pieceSize))) {
                return false;
            }
        }
        // Extra bytes go out before statusSent is set, so their failure counts as a failure to
        // send the status text.
        if (!options_.extraBytes.empty() && !Send(options_.extraBytes)) {
            return false;
        }
        result_.statusSent = true;
        result_.statusWireBytes = status.size();
        statusSentAt_ = SteadyClock::now();
        std::string text = "sent the status text (" + std::to_string(status.size()) + " bytes";
        if (!options_.statusOverride) {
            text += ", registration '" + RegistrationForDisplay(options_.status.registration) +
                    "', identifier " + FormatUnitId(options_.status.unitId) +
                    (options_.status.layout == StatusLayout::New ? ", newer layout" : "");
        }
        if (!options_.extraBytes.empty()) {
            text += ", then " + std::to_string(options_.extraBytes.size()) + " extra bytes";
        }
        Event(text + ")");
        // Counts the wire bytes beyond kStatusTextSize as escapes; a wire 12 bytes longer gives
        // 12, which is above 9 and so triggers the note. For an override the count is not checked.
        const std::size_t escapes = status.size() - std::min(status.size(), kStatusTextSize);
        if (!options_.statusOverride && escapes > kMaxStatusEscapes) {
            Event("note: " + std::to_string(escapes) +
                  " bytes of the record needed escaping; the server waits for at most " +
                  std::to_string(kMaxStatusEscapes) + " bytes beyond 128 and will reject it");
        }
        return true;
    }

    void Serve() {
        // pending outlives each receive, so a command split across reads is completed once the
        // rest arrives.
        std::string pending;  // received bytes that are not yet a whole command
        for (;;) {
            std::string arrived;
            std::string error;
            switch (socket_.Receive(arrived, deadline_, error)) {
                case UnitSocket::Arrival::kBytes:
                    break;
                case UnitSocket::Arrival::kClosed:
                    End(SessionEnd::kServerClosed, "the server closed the connection");
                    return;
                case UnitSocket::Arrival::kReset:
                    End(SessionEnd::kServerClosed, "the server reset the connection");
                    return;
                case UnitSocket::Arrival::kTimeout:
                    End(SessionEnd::kTimedOut, "gave up: the session time limit passed");
                    return;
                case UnitSocket::Arrival::kError:
                    Fail(error);
                    return;
            }
            // received keeps every byte, including unknown ones and bytes already handled.
            result_.received += arrived;
            pending += arrived;
            if (!HandleCommands(pending)) {
                return;
            }
        }
    }

    // Answers every whole command at the front of `pending` and drops it. False when the session
    // has ended.
    bool HandleCommands(std::string& pending) {
        // used marks the first byte not yet parsed, so pending is trimmed only once, after the
        // loop.
        std::size_t used = 0;
        const std::size_t unknownBefore = result_.unknownBytes;
        while (const auto command = NextServerCommand(std::string_view(pending).substr(used))) {
            used += command->length;
            bool goOn = true;
            switch (command->kind) {
                case ServerCommandKind::kDownloadRequest:
                    goOn = OnDownloadRequest(command->parameters);
                    break;
                case ServerCommandKind::kPageRepeat:
                    goOn = OnPageRepeat(command->parameters);
                    break;
                case ServerCommandKind::kErase:
                    goOn = OnErase(command->parameters);
                    break;
                case ServerCommandKind::kUnknownByte:
                    ++result_.unknownBytes;
                    break;
            }
            if (!goOn) {
                return false;
            }
        }
        // All unknown bytes from one batch are reported together as a single event.
        if (result_.unknownBytes != unknownBefore) {
            Event("received " + std::to_string(result_.unknownBytes - unknownBefore) +
                  " byte(s) that are no command");
        }
        // An incomplete command's bytes stay at the front of pending for the next read. On an
        // early false return pending is left untrimmed, but the session has ended by then.
        pending.erase(0, used);
        return true;
    }

    // The memory is built on first use only. A memory given in the options, as RunLoad supplies,
    // is shared and never rebuilt.
    const UnitMemory& Memory() {
        if (!memory_) {
            memory_ = options_.memory ? options_.memory
                                      : std::make_shared<const UnitMemory>(UnitMemory::FromSeed(
                                            options_.memorySeed, options_.download.lastPage));
        }
        return *memory_;
    }

    bool OnDownloadRequest(const std::string& parameters) {
        UnitId id{};
        // The parser supplies kUnitIdWidth parameter bytes, and they are copied into the
        // identifier from its first byte.
        std::copy(parameters.begin(), parameters.end(), id.begin());
        result_.downloadRequests.push_back(id);
        Event("download request for identifier " + FormatUnitId(id) +
              (id == options_.status.unitId ? "" : " (not this unit's identifier)"));
        if (!options_.answerDownload) {
            Event("left the download request unanswered");
            return true;
        }
        const auto& download = options_.download;
        const std::string wire = BuildDownload(Memory(), download);
        // Sends the first half of the wire, 500 of 1000 bytes, then resets. If that partial send
        // fails, Send has already ended the session.
        if (options_.resetAt == ResetPoint::kInDownload) {
            if (Send(std::string_view(wire).substr(0, wire.size() / 2))) {
                ResetHere(ResetPoint::kInDownload, "half way through the download");
            }
            // The session is over on both paths, so serving stops.
            return false;
        }
        if (!Send(wire)) {
            return false;
        }
        ++result_.downloadsSent;
        std::string text = "sent pages 0.." + std::to_string(download.lastPage);
        if (!download.damagedPages.empty()) {
            text += " (damaged: " + PageList(download.damagedPages) + ")";
        }
        const auto ends = EndBlockNumbers(download);
        text += ends.empty() ? " and no end block" : " and end block(s) " + NumberList(ends);
        Event(text);
        if (options_.closeAfterEndBlocks) {
            End(SessionEnd::kUnitClosed, "closed the connection after the end blocks");
            return false;
        }
        return true;
    }

    bool OnPageRepeat(const std::string& parameters) {
        const int page = CommandNumber(parameters);
        result_.repeatRequests.push_back(page);
        // Repeat requests that are not BCD (-1) or that fall outside 0..kPageCount-1 are still
        // recorded in repeatRequests, but they get no answer.
        if (page < 0 || page >= kPageCount) {
            Event("page repeat request for an unknown page (" + HexBytes(parameters) +
                  "), not answered");
            return true;
        }
        if (ResetHere(ResetPoint::kOnPageRepeat,
                      "on the page repeat request for page " + std::to_string(page))) {
            return false;
        }
        if (!options_.answerPageRepeats) {
            Event("page repeat request for page " + std::to_string(page) + ", not answered");
            return true;
        }
        // A page is sent damaged again only when keepDamaged is set and the page is among the
        // download's damaged pages.
        const bool damaged = options_.keepDamaged && options_.download.damagedPages.contains(page);
        if (!Send(EscapeText(PageBlock(page, Memory().Page(page), damaged)))) {
            return false;
        }
        Event("page repeat request for page " + std::to_string(page) + ": sent it" +
              (damaged ? " damaged again" : ""));
        return true;
    }

    bool OnErase(const std::string& parameters) {
        const int number = CommandNumber(parameters);
        result_.eraseNumbers.push_back(number);
        // Appended, not joined with +: g++ 12 warns falsely (-Wrestrict) on literal + temporary.
        std::string text = "erase command ";
        if (number >= 0) {
            text += std::to_string(number);
        } else {
            text += '(';
            text += HexBytes(parameters);
            text += ')';
        }
        // When the reset fires, the erase text built above is not recorded; only the reset event
        // appears.
        if (ResetHere(ResetPoint::kOnErase, "on the erase command")) {
            return false;
        }
        if (options_.eraseAnswer) {
            // The answer is escaped on the wire, but the event shows it unescaped.
            if (!Send(EscapeText(*options_.eraseAnswer))) {
                return false;
            }
            text += ": answered \"" + *options_.eraseAnswer + "\"";
        } else {
            text += ": not answered";
        }
        Event(text);
        // Closing after the erase ends the session as closed by the unit, even when no answer was
        // sent.
        if (options_.closeAfterErase) {
            End(SessionEnd::kUnitClosed, "closed the connection after the erase");
            return false;
        }
        return true;
    }

    const UnitOptions& options_;
    UnitResult& result_;
    const SteadyClock::time_point start_;
    const SteadyClock::time_point deadline_;
    // Meaningful only once result_.statusSent is true.
    SteadyClock::time_point statusSentAt_{};
    UnitSocket socket_;
    // Set by Memory() on first use; after that, each download and page repeat reads this one
    // image.
    std::shared_ptr<const UnitMemory> memory_;
    // Once set, onEvent is never called again for this session, but events are still recorded.
    bool callbackFailed_ = false;
};

// The options are moved in and owned here; the Session only refers to them.
SimulatedUnit::SimulatedUnit(UnitOptions options) : options_(std::move(options)) {}

// A Session exception, including one from BuildStatusWire, turns into a kFailed end through Fail.
// Finish runs on every path before the result is returned.
UnitResult SimulatedUnit::Run() {
    UnitResult result;
    Session session(options_, result);
    try {
        session.Run();
    } catch (const std::exception& error) {
        session.Fail(error.what());
    } catch (...) {
        session.Fail("unexpected failure");
    }
    session.Finish();
    return result;
}

}  // namespace serwer::unit_sim
