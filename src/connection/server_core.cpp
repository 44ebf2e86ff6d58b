#include "connection/server_core.h"

#include "connection/connection_handler.h"
#include "schedule/reading_schedule.h"

namespace serwer {

ServerCore::ServerCore(ServerConfig config, ServerObserver& observer)
    : config_(std::move(config)),
      observer_(observer),
      saver_(tableLock_, config_.dataDir),
      memoryImage_(std::make_unique<TMemoryImage>()),
      server_(TcpServerHandlers{
                  .onConnect = [this](Connection& connection) { OnConnect(connection); },
                  .onExecute = [this](Connection& connection) { OnExecute(connection); },
              },
              config_.timings.idleLimit) {}

ServerCore::~ServerCore() {
    server_.Stop();
}

void ServerCore::StartServer(int port) {
    server_.Start(port);  // a listening server keeps listening where it does
    packetCount_ = 1;
}

void ServerCore::StopServer() {
    server_.Stop();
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
}

void ServerCore::OnExecute(Connection& connection) {
    ConnectionHandler(*this, connection).Run();
}

}  // namespace serwer
