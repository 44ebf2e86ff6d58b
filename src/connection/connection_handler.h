#pragma once
// The dialogue with one tracking unit on its own thread: the status stage, the download stage
// when a reading is due, and the closing steps that follow in every outcome.
#include <chrono>
#include <string>

#include "platform/tcp_connection.h"
#include "protocol/status_record.h"

namespace serwer {

class ServerCore;
class TableGuard;

class ConnectionHandler {
public:
    ConnectionHandler(ServerCore& core, Connection& connection);

    // One run of the handler. An error is carried out after the connection has been paused
    // and closed; the server then ends the connection's thread.
    void Run();

private:
    // True when the memory reading is due.
    bool StatusStage();
    void DownloadStage();
    void ClosingSteps();

    std::string ReadStatusText();
    // Writes the record into the vehicle's row, saves the table and decides on the reading.
    bool StoreStatus(TableGuard& guard);
    std::string PrepareArchiveDir(const std::string& licencja) const;
    bool CollectDownload(std::string& downloadText);
    void StoreReading(TableGuard& guard, std::string& downloadText);
    void EnterLockLog() const;
    void LeaveLock(TableGuard& guard) const;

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
