// The download stage of the connection handler: ask for the unit's memory, collect it, and under
// TableLock analyse it, store the data file, count the reading and erase the unit.
#include <exception>

#include "connection/connection_handler.h"
#include "connection/log_files.h"
#include "connection/server_core.h"
#include "download/data_file.h"
#include "download/download_complete.h"
#include "download/download_request.h"
#include "download/receive_pages.h"
#include "download/remote_erase.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"

namespace serwer {
namespace {

// A full memory with every byte escaped is about 540 KB; a unit that sends far more is broken
// and must not make the server hold its bytes without end.
constexpr std::size_t kMaxDownloadText = 4 * 1024 * 1024;

}  // namespace

void ConnectionHandler::DownloadStage() {
    const Timings& timings = core_.Config().timings;
    RequestDownload(record_.Field<status_field::kUnitId, status_field::kUnitIdWidth>(), connection_,
                    timings);
    AppendLog(Utf8ToCp1250("pytamy licencją : ") + rawRegistration_, vehicleLog_);
    connection_.ClearInputBuffer();

    std::string downloadText;
    if (!CollectDownload(downloadText)) {
        return;
    }
    AppendLog(registrationLog_ + ":" + downloadText, log_file::kRawDownloads);
    if (!IsDownloadComplete(downloadText, endBlockNumber_)) {
        AppendLog(registrationLog_ + " dane odebrane nie maja DCBA " + downloadText,
                  log_file::kErrors2);
        return;
    }
    if (!connection_.IsOpen()) {
        AppendLog(registrationLog_ + " przerwane polaczenie ", log_file::kErrors2);
        return;
    }

    TableGuard guard = core_.Lock().TakeForWriting();
    try {
        StoreReading(guard, downloadText);
    } catch (...) {
        LeaveLock(guard);
        throw;
    }
    LeaveLock(guard);
}

bool ConnectionHandler::CollectDownload(std::string& downloadText) {
    const Timings& timings = core_.Config().timings;
    DownloadEndTest endTest;
    while (connection_.IsOpen() && !endTest.IsComplete(endBlockNumber_)) {
        connection_.PollForBytes(timings.receivePoll);
        if (std::chrono::steady_clock::now() > deadline_) {
            throw SerwerError("Timeout 20 min na calosc");
        }
        if (!connection_.InputBufferEmpty()) {
            const std::string arrived = connection_.TakeInputBuffer();
            endTest.Append(arrived);
            downloadText += arrived;
        }
        if (downloadText.size() > kMaxDownloadText) {
            AppendLog(registrationLog_ + " dane odebrane przekraczaja " +
                          std::to_string(kMaxDownloadText) + " bajtow, przerywamy odczyt",
                      log_file::kErrors2);
            return false;
        }
    }
    return true;
}

void ConnectionHandler::StoreReading(TableGuard& guard, std::string& downloadText) {
    const ServerConfig& config = core_.Config();
    TMemoryImage& image = core_.MemoryImage();
    ReceivePages(image, downloadText, connection_, config.timings);
    EnterLockLog();

    // A reading counts, and the unit may be erased, only once its data file is on disk.
    try {
        StoreDataFile(image, archiveDir_, registrationText_, *config.clock);
    } catch (const std::exception& e) {
        AppendLog(registrationLog_ + " nie zapisano pliku sve : " + Utf8ToCp1250(e.what()),
                  log_file::kErrors2);
        return;
    }

    WorkingTable& table = guard.Table();
    if (VehicleRow* row = table.Find(registrationText_)) {
        row->odczyt = config.clock->Now();
        row->probaOdczytu = config.clock->Now();
        row->licznikOdczytow = row->licznikOdczytow.value_or(0) + 1;
    }
    core_.Saver().SaveLocked(table);

    if (core_.Options().eraseAfterRead.load()) {
        EraseUnitMemory(endBlockNumber_, connection_, config.timings);
    }
}

}  // namespace serwer
