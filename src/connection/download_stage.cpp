// The download stage of the connection handler: ask for the unit's memory, collect it, analyse it
// with its page repeats, store the data file, count the reading and erase the unit.
//
// Each reading has a memory image of its own, so readings run side by side and only the count
// of the reading takes TableLock, for a moment: a unit's pauses and answer waits (seconds to
// minutes) never hold up another unit's status record.
#include <exception>
#include <memory>

#include "connection/connection_handler.h"
#include "connection/server_core.h"
#include "download/data_file.h"
#include "download/download_complete.h"
#include "download/download_request.h"
#include "download/receive_pages.h"
#include "download/remote_erase.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/log_files.h"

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

    if (StoreReading(downloadText)) {
        // The reading is on disk, data file and count alike, before the unit may forget it.
        if (core_.Options().eraseAfterRead.load()) {
            EraseUnitMemory(endBlockNumber_, connection_, timings);
        }
    }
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
            AppendLog(registrationLog_ + Utf8ToCp1250(" dane odebrane przekraczają ") +
                          std::to_string(kMaxDownloadText) + " bajtow, przerywamy odczyt",
                      log_file::kErrors2);
            return false;
        }
    }
    return true;
}

bool ConnectionHandler::StoreReading(std::string& downloadText) {
    const ServerConfig& config = core_.Config();
    auto image = std::make_unique<TMemoryImage>();
    ReceivePages(*image, downloadText, connection_, config.timings, &core_.ReadingWork());
    downloadText = std::string();  // not needed any more; many readings may run at once

    // A reading counts only once its data file is on disk.
    try {
        const WorkGate::Pass pass = core_.ReadingWork().Enter();
        StoreDataFile(*image, archiveDir_, registrationText_, *config.clock);
    } catch (const std::exception& e) {
        AppendLog(registrationLog_ + " nie zapisano pliku sve : " + Utf8ToCp1250(e.what()),
                  log_file::kErrors2);
        return false;
    }
    image.reset();

    UnderTableLock([&](WorkingTable& table) {
        if (VehicleRow* row = table.Find(registrationText_)) {
            row->odczyt = config.clock->Now();
            row->probaOdczytu = config.clock->Now();
            row->licznikOdczytow = row->licznikOdczytow.value_or(0) + 1;
        }
    });
    SaveTable();
    return true;
}

}  // namespace serwer
