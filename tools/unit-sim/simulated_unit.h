#pragma once
// A tracking unit on one TCP connection to the server: it connects, sends its status text and
// then does what a unit does when the server talks to it. A download request gets the pages and
// the end blocks, a page repeat request gets that page's block, an erase command gets the erase
// confirmation. Everything the server sent and asked for is recorded, so a test can check the
// server's side of the dialogue. Every wait ends by the session's deadline; Run() reports failures
// in its result and never throws.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "unit-sim/status_fields.h"
#include "unit-sim/unit_memory.h"

namespace serwer::unit_sim {

inline constexpr std::uint16_t kDefaultServerPort = 4500;

struct UnitEvent {
    std::chrono::milliseconds at{0};  // since the session began
    std::string text;
};

// Where the unit resets its connection (an abortive close: the server sees ECONNRESET) instead of
// going on, as a unit does that loses power or coverage half way.
enum class ResetPoint {
    kNever,
    kInDownload,    // after sending the first half of the download
    kOnPageRepeat,  // on a page repeat request, before answering it
    kOnErase,       // on the erase command, before answering it
};

struct UnitOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultServerPort;

    // The status text.
    StatusFields status;
    // Bytes sent instead of the built status text (a malformed text; empty sends nothing).
    std::optional<std::string> statusOverride;
    // Sent in this many pieces of about equal size, with a pause between pieces.
    int statusPieces = 1;
    std::chrono::milliseconds pieceDelay{0};
    // Bytes sent right after the status text, as they are.
    std::string extraBytes;
    // False: close at once after sending the status text instead of serving the server.
    bool waitForClose = true;

    // The download.
    bool answerDownload = true;
    DownloadOptions download;
    // The memory the pages come from; nothing: UnitMemory::FromSeed(memorySeed, lastPage).
    std::shared_ptr<const UnitMemory> memory;
    std::uint32_t memorySeed = 1;
    bool closeAfterEndBlocks = false;
    bool answerPageRepeats = true;
    // A repeated damaged page is damaged again instead of sent correctly.
    bool keepDamaged = false;

    // The erase command: the answer (escaped on the way; nothing: no answer), then the unit
    // closes the connection or keeps it open.
    std::optional<std::string> eraseAnswer = std::string(kEraseConfirmation);
    bool closeAfterErase = true;

    // The session ends there with kUnitClosed and an event that says "reset".
    ResetPoint resetAt = ResetPoint::kNever;

    std::chrono::milliseconds connectTimeout{5000};
    // The whole session, from the connect to the server's close.
    std::chrono::milliseconds sessionTimeout{60000};

    // Told of every event as it happens, on the thread that runs the unit. Optional.
    std::function<void(const UnitEvent&)> onEvent;
};

enum class SessionEnd {
    kNotConnected,  // the connection could not be opened
    kServerClosed,  // the server closed the connection (or reset it)
    kUnitClosed,    // the unit closed it, as its options told it to
    kTimedOut,      // the session deadline passed with the connection still open
    kFailed,        // sending or receiving failed, or the options were invalid
};

const char* SessionEndText(SessionEnd end);

struct UnitResult {
    bool connected = false;
    bool statusSent = false;
    std::size_t statusWireBytes = 0;  // the status text as sent, escaped
    SessionEnd end = SessionEnd::kFailed;
    std::string error;  // why, for kNotConnected and kFailed

    // Every byte the server sent, as it came.
    std::string received;
    // Identifier of every download request, in order (unescaped).
    std::vector<UnitId> downloadRequests;
    int downloadsSent = 0;
    // Page number of every page repeat request, in order; -1 for a number that is not BCD.
    std::vector<int> repeatRequests;
    // Number carried by every erase command, in order; -1 for a number that is not BCD.
    std::vector<int> eraseNumbers;
    // Bytes that started no known command.
    std::size_t unknownBytes = 0;

    std::chrono::milliseconds elapsed{0};      // the whole session
    std::chrono::milliseconds afterStatus{0};  // from the status text sent to the end
    std::vector<UnitEvent> events;

    bool DownloadRequested() const { return !downloadRequests.empty(); }
    // Connected, sent the status text and ended by a close, not by a failure or the deadline.
    bool Completed() const {
        return statusSent && (end == SessionEnd::kServerClosed || end == SessionEnd::kUnitClosed);
    }
};

class SimulatedUnit {
public:
    explicit SimulatedUnit(UnitOptions options);

    // One session: connect, send, serve, until a close or the deadline. Never throws.
    UnitResult Run();

    const UnitOptions& Options() const { return options_; }

private:
    class Session;

    UnitOptions options_;
};

}  // namespace serwer::unit_sim
