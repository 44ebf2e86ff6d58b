#pragma once
// The dialogue with one tracking unit on its own thread: the status stage, the download stage
// when a reading is due, and the closing steps that follow in every outcome.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "history/position.h"
#include "platform/date_time.h"
#include "platform/tcp_connection.h"
#include "protocol/status_record.h"

namespace serwer {

class ServerCore;
class WorkingTable;

class ConnectionHandler {
public:
    ConnectionHandler(ServerCore& core, Connection& connection);

    // One run of the handler. An error is carried out after the connection has been paused
    // and closed; the server then ends the connection's thread.
    void Run();

private:
    // A reading attempt stamped in PROBA_ODCZYTU by the due decision, and what it replaced.
    struct AttemptStamp {
        std::optional<DateTime> previous;
        std::optional<DateTime> stamped;
    };

    // True when the memory reading is due.
    bool StatusStage();
    void DownloadStage();
    void ClosingSteps();

    std::string ReadStatusText();
    // Writes the record into the vehicle's row and decides on the reading; the attempt's stamp
    // when it is due.
    std::optional<AttemptStamp> StoreStatus(WorkingTable& table);
    // The record as a position for the history; nothing when the history is off.
    std::optional<Position> HistoryPosition() const;
    std::string PrepareArchiveDir(const std::string& licencja) const;
    bool CollectDownload(std::string& downloadText);
    // Analyses the download with its page repeats, stores the data file and counts the reading;
    // true when the reading is counted and saved.
    bool StoreReading(std::string& downloadText);
    // Has "Aktualne.txt" saved with this handler's change to the table.
    void SaveTable();
    // Runs `work` with TableLock held, framed by the " wejscie do blokady" and " wyjscie z
    // blokady" lines; the lock is released in every outcome.
    void UnderTableLock(const std::function<void(WorkingTable&)>& work);

    ServerCore& core_;
    Connection& connection_;
    std::chrono::steady_clock::time_point deadline_;
    TStatusRecord record_;
    std::string registrationText_;  // UTF-8, for the row and file names
    std::string registrationLog_;   // the same text in code page 1250, for log messages
    std::string rawRegistration_;   // the 8 bytes exactly as received
    std::string vehicleLog_;        // registration text (safe) + "log.txt"
    std::string archiveDir_;
    int endBlockNumber_ = 0;
};

}  // namespace serwer
