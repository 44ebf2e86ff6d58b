#include "connection/connection_handler.h"

#include <sys/stat.h>

#include <exception>

#include "connection/server_core.h"
#include "history/position_from_record.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/log_files.h"
#include "platform/number_format.h"
#include "platform/safe_file_name.h"
#include "protocol/byte_fields.h"
#include "protocol/conversion_error.h"
#include "protocol/escaping.h"
#include "register/status_mapping.h"
#include "schedule/reading_schedule.h"

namespace serwer {
namespace {

// The unit gets nine further bytes after the first 128 to complete its text with "$"; the
// tenth is read but never looked at.
constexpr int kFurtherByteCount = 10;

std::string ToLog(std::string_view utf8) {
    return Utf8ToCp1250(utf8);
}

}  // namespace

ConnectionHandler::ConnectionHandler(ServerCore& core, Connection& connection)
    : core_(core), connection_(connection), vehicleLog_(log_file::kMain) {}

void ConnectionHandler::Run() {
    std::exception_ptr error;
    try {
        if (StatusStage()) {
            DownloadStage();
        }
    } catch (...) {
        error = std::current_exception();
    }
    ClosingSteps();
    if (error) {
        std::rethrow_exception(error);
    }
}

std::string ConnectionHandler::ReadStatusText() {
    std::string text = connection_.ReadExact(kStatusTextSize);
    int counter = kFurtherByteCount;
    while (std::uint8_t(text.back()) != kStatusTextEnd) {
        text += connection_.ReadByte();
        if (--counter == 0) {
            throw SerwerError("nie doczekalismy sie pozycji");
        }
    }
    return UnescapeText(text);
}

bool ConnectionHandler::StatusStage() {
    deadline_ = std::chrono::steady_clock::now() + core_.Config().timings.connectionDeadline;
    AppendLog("przychodzi pozycja ", log_file::kMain);

    const std::string statusText = ReadStatusText();
    const auto taken = TakeStatusRecord(statusText);
    if (!taken) {
        AppendLog("Bledna pozycja  : " + statusText, log_file::kErrors);
        return false;
    }
    core_.CountPacket();

    record_ = taken->record;
    AppendLog(
        (taken->layout == StatusLayout::Old ? "stary string :" : "nowy string :") + statusText,
        log_file::kStatusTexts);
    const auto registrationField =
        record_.Field<status_field::kRegistration, status_field::kRegistrationWidth>();
    rawRegistration_ = RawRegistration(record_);
    registrationLog_ = BytesToText(registrationField);
    registrationText_ = Cp1250ToUtf8(registrationLog_);
    vehicleLog_ = VehicleLogFileName(registrationText_);
    AppendLog("nrrej :" + rawRegistration_, vehicleLog_);

    if (!CzPoprawnyNumer(registrationField)) {
        AppendLog("wywalam podejzany wpis nrrej :" + rawRegistration_, log_file::kMain);
        return false;
    }

    std::optional<Position> position = HistoryPosition();
    std::optional<AttemptStamp> attempt;
    UnderTableLock([&](WorkingTable& table) {
        core_.ShowThreadCount();
        attempt = StoreStatus(table);
    });
    // Handed over once the record is in the table: from here it reaches "Aktualne.txt" with this
    // save or a later one, and the history with it.
    if (position) {
        core_.History()->Add(std::move(*position));
    }
    try {
        SaveTable();
    } catch (...) {
        // The attempt never went out: without its stamp the vehicle keeps its reading for the
        // next connection instead of losing it for an hour.
        if (attempt) {
            TableGuard guard = core_.Lock().TakeForWriting();
            VehicleRow* row = guard->Find(registrationText_);
            if (row != nullptr && row->probaOdczytu == attempt->stamped) {
                row->probaOdczytu = attempt->previous;
            }
        }
        throw;
    }
    return attempt.has_value();
}

std::optional<Position> ConnectionHandler::HistoryPosition() const {
    if (core_.History() == nullptr) {
        return std::nullopt;
    }
    try {
        return PositionFromRecord(record_, core_.Config().clock->Now());
    } catch (const ConversionError&) {
        // The row's mapping meets the same value and reports it.
        return std::nullopt;
    }
}

void ConnectionHandler::SaveTable() {
    // Saved after the lock is left, together with the changes of other units made meanwhile; the
    // change is on disk before the handler goes on. A failed save stays in the table for the next
    // one, but the operator must be able to see that the disk refuses.
    try {
        core_.Saver().SaveChanges();
    } catch (const std::exception& e) {
        AppendLog(registrationLog_ + " nie zapisano Aktualne.txt : " + ToLog(e.what()),
                  log_file::kErrors2);
        throw;
    }
}

std::optional<ConnectionHandler::AttemptStamp> ConnectionHandler::StoreStatus(WorkingTable& table) {
    const ServerConfig& config = core_.Config();
    if (!IsOnAdmissionList(registrationText_, config.admissionList)) {
        AppendLog(registrationLog_ + " nie ma na liscie nie przetwarzamy !", log_file::kErrors2);
        throw SerwerError("Samochod wyłaczony z listy samochodów dpuszczonych :" +
                          registrationText_);
    }

    // The row is written as a copy and posted whole, so a record that fails half way leaves the
    // vehicle's row exactly as it was.
    VehicleRow* stored = table.Find(registrationText_);
    VehicleRow row = stored != nullptr ? *stored : VehicleRow{};
    WriteStatusToRow(record_, row, DecimalSeparator());
    // A unit directory that cannot be made costs the reading only, never the record.
    std::optional<std::string> archiveDir;
    try {
        archiveDir = PrepareArchiveDir(row.licencja);
    } catch (const SerwerError& e) {
        AppendLog(registrationLog_ + " " + ToLog(e.what()) + ToLog(" ; bez odczytu pamięci"),
                  log_file::kErrors2);
    }

    try {
        if (stored != nullptr) {
            *stored = std::move(row);
        } else {
            stored = &table.Append(std::move(row));
        }
    } catch (const std::exception& e) {
        AppendLog(ToLog(e.what()), log_file::kErrors2);
        throw;
    }

    if (!archiveDir) {
        return std::nullopt;
    }
    archiveDir_ = *archiveDir;
    LiveOptions& options = core_.Options();
    const std::optional<DateTime> previous = stored->probaOdczytu;
    if (!IsReadingDueNow(*stored, config.clock->Now(), options.readingHour.load(),
                         options.receiveData.load())) {
        return std::nullopt;
    }
    return AttemptStamp{previous, stored->probaOdczytu};
}

std::string ConnectionHandler::PrepareArchiveDir(const std::string& licencja) const {
    const ServerConfig& config = core_.Config();
    if (!config.serviceMode) {
        return config.dataDir + "/";
    }
    // The identifier is always 16 hexadecimal digits, so it stays inside the data directory.
    const std::string dir = config.dataDir + "/" + licencja + "/";
    const auto isDirectory = [&dir] {
        struct stat info {};
        return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    // Another connection of the same unit may create it at the same moment.
    if (!isDirectory() && ::mkdir(dir.c_str(), 0755) != 0 && !isDirectory()) {
        throw SerwerError("Blad przy tworzeniu katalogu licencji : " + dir);
    }
    return dir;
}

void ConnectionHandler::UnderTableLock(const std::function<void(WorkingTable&)>& work) {
    TableGuard guard = core_.Lock().TakeForWriting();
    const auto leave = [&] {
        // The guard releases even when the log line cannot be written.
        AppendLog(registrationLog_ + " wyjscie z blokady", log_file::kLock);
        guard.Release();
    };
    try {
        AppendLog(registrationLog_ + " wejscie do blokady", log_file::kLock);
        work(guard.Table());
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void ConnectionHandler::ClosingSteps() {
    connection_.Pause(core_.Config().timings.closePause);
    if (connection_.IsOpen()) {
        AppendLog(registrationLog_ + " rozlaczamy poloczenie", vehicleLog_);
        connection_.Close();
    }
}

}  // namespace serwer
