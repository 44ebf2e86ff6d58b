#pragma once
// The server without its window: the TCP server, the working table with TableLock, the live
// options and PacketCount. The window owns one and shows it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "connection/live_options.h"
#include "connection/server_observer.h"
#include "history/history_writer.h"
#include "platform/clock.h"
#include "platform/tcp_server.h"
#include "platform/timings.h"
#include "platform/work_gate.h"
#include "register/admission.h"
#include "register/current_state_saver.h"
#include "register/table_lock.h"

namespace serwer {

struct ServerConfig {
    std::string dataDir = ".";
    bool serviceMode = false;
    AdmissionList admissionList;
    Timings timings = Timings::Production();
    // Outlives the core: its threads (connections, the history writer) read it until it goes.
    const Clock* clock = &SystemClock::Instance();
    // Every stored status record also goes into DataDir/Historia.sqlite.
    bool keepHistory = true;
    int historyDays = kDefaultHistoryDays;  // 0 keeps all
};

class ServerCore {
public:
    ServerCore(ServerConfig config, ServerObserver& observer);
    ~ServerCore();
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // Listens on `port` (0: any free port) and sets PacketCount to 1. Throws SerwerError with
    // the system's reason when the port cannot be opened. A listening server keeps listening.
    void StartServer(int port);
    // Closes every connection and stops listening.
    void StopServer();
    bool IsListening() const;
    std::uint16_t Port() const;
    int OpenConnectionCount() const;

    int PacketCount() const { return packetCount_.load(); }
    // One more status record of the right length; returns nothing, the count is shown at connect.
    void CountPacket() { packetCount_.fetch_add(1); }

    LiveOptions& Options() { return options_; }
    TableLock& Lock() { return tableLock_; }
    // Every save of "Aktualne.txt" goes through it.
    CurrentStateSaver& Saver() { return saver_; }
    // The CPU-heavy part of readings (analyses, data files) passes here, a core's worth at once.
    WorkGate& ReadingWork() { return readingWork_; }
    // Where stored records leave their positions; nothing when the history is off.
    HistoryWriter* History() { return history_.get(); }
    const ServerConfig& Config() const { return config_; }

    // The lbPlanOdczytu text for the current reading hour.
    std::string PlannedReadingText() const;
    void ShowThreadCount();

private:
    void OnConnect(Connection& connection);
    void OnExecute(Connection& connection);

    const ServerConfig config_;
    ServerObserver& observer_;
    LiveOptions options_;
    TableLock tableLock_;
    CurrentStateSaver saver_;
    WorkGate readingWork_;
    std::unique_ptr<HistoryWriter> history_;
    std::atomic<int> packetCount_{0};
    TcpServer server_;
};

}  // namespace serwer
