#include "connection/server_core.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "connection/connection_handler.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/log_files.h"
#include "platform/open_file_limit.h"
#include "schedule/reading_schedule.h"

namespace serwer {
namespace {

// Once per process: the limit only goes up, and the operator needs to read it only once.
void RaiseOpenFileLimitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const OpenFileLimit limit = RaiseOpenFileLimit();
        if (limit.hard >= kFleetOpenFiles) {
            return;
        }
        try {
            AppendLog(Utf8ToCp1250(OpenFileLimitWarning(limit)), log_file::kErrors);
        } catch (const std::exception&) {
            // The server can work without this line; an unwritable log is reported elsewhere.
        }
    });
}

void ReportConnectionError(Connection& connection, std::exception_ptr error) {
    std::string what = "nieznany błąd";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        // Not one of ours: reported as unknown, below.
    }
    std::fprintf(stderr, "serwer: połączenie %s zakończone błędem: %s\n",
                 connection.PeerAddress().c_str(), what.c_str());
}

}  // namespace

ServerCore::ServerCore(ServerConfig config, ServerObserver& observer)
    : config_(std::move(config)),
      observer_(observer),
      saver_(tableLock_, config_.dataDir),
      readingWork_(int(std::max(1u, std::thread::hardware_concurrency()))),
      history_(config_.keepHistory ? std::make_unique<HistoryWriter>(HistoryWriterSettings{
                                         .directory = config_.dataDir,
                                         .keepDays = config_.historyDays,
                                         .retryAfter = config_.timings.historyRetry,
                                         .clock = config_.clock,
                                     })
                                   : nullptr),
      server_(TcpServerHandlers{
                  .onConnect = [this](Connection& connection) { OnConnect(connection); },
                  .onExecute = [this](Connection& connection) { OnExecute(connection); },
                  // Such errors are logged only where the protocol says so; the process's
                  // standard error (the journal of a service) still tells what ended a
                  // connection.
                  .onError = ReportConnectionError,
                  // "Otwartych wątków" goes down as connections end, not only up.
                  .onFinish = [this] { ShowThreadCount(); },
              },
              config_.timings.idleLimit) {}

ServerCore::~ServerCore() {
    server_.Stop();
}

void ServerCore::StartServer(int port) {
    RaiseOpenFileLimitOnce();
    server_.Start(port);  // a listening server keeps listening where it does
    packetCount_ = 1;
}

void ServerCore::StopServer() {
    server_.Stop();
    ShowThreadCount();  // the connections Stop ended are not reported one by one
}

bool ServerCore::IsListening() const {
    return server_.IsListening();
}

std::uint16_t ServerCore::Port() const {
    return server_.Port();
}

int ServerCore::OpenConnectionCount() const {
    return server_.OpenConnectionCount();
}

std::string ServerCore::PlannedReadingText() const {
    return FormatDisplayDateTime(
        PlannedReadingTime(config_.clock->Now(), options_.readingHour.load()));
}

void ServerCore::ShowThreadCount() {
    observer_.ShowThreadCount(std::to_string(server_.OpenConnectionCount()));
}

void ServerCore::OnConnect(Connection&) {
    observer_.ShowPacketCount(std::to_string(packetCount_.load()));
    observer_.ShowPlannedReading(PlannedReadingText());
    ShowThreadCount();
}

void ServerCore::OnExecute(Connection& connection) {
    ConnectionHandler(*this, connection).Run();
}

}  // namespace serwer
