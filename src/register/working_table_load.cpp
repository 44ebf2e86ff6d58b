#include "register/working_table_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/log_files.h"
#include "register/current_state_file.h"

namespace serwer {

namespace {

constexpr const char* kErrorLog = log_file::kErrors;

bool PathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool CopyDurably(const std::string& from, const std::string& to) {
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error)) {
        std::filesystem::remove(to, error);
        return false;
    }
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

// Keeps the damaged file under a new name beside it; empty when neither a copy nor a rename
// worked. A copy is preferred: the display table can go on showing the file until the next save.
std::string KeepAside(const std::string& path, DateTime now) {
    const std::string base = path + ".uszkodzony-" + FormatFileTime(now);
    std::string target = base;
    for (int n = 2; PathExists(target); ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (CopyDurably(path, target) || ::rename(path.c_str(), target.c_str()) == 0) {
        return target;
    }
    return {};
}

std::string DamageMessage(const std::string& path, const CurrentStateReadReport& read,
                          const WorkingTableLoadReport& report) {
    std::string message = "Uszkodzony plik " + path + " : wczytano wierszy " +
                          std::to_string(report.rowsLoaded) + ", pominięto wierszy " +
                          std::to_string(report.linesSkipped);
    if (!read.fileOpened || read.readFailed) {
        message += ", błąd odczytu pliku";
    }
    if (read.headerBad) {
        message += ", błędny nagłówek";
    }
    if (report.keptAsidePath.empty()) {
        message += "; nie udało się zachować oryginału";
    } else {
        message += "; oryginał zachowano jako " + report.keptAsidePath;
    }
    return message;
}

}  // namespace

WorkingTableLoadReport LoadWorkingTable(TableLock& lock, const std::string& dataDir,
                                        const Timings& timings, const Clock& clock) {
    WorkingTableLoadReport report;
    bool free = false;
    for (int attempt = 0; attempt < timings.lockPollAttempts; ++attempt) {
        if (!lock.LockBusy()) {
            free = true;
            break;
        }
        std::this_thread::sleep_for(timings.lockPollInterval);
    }
    if (!free) {
        report.outcome = WorkingTableLoadOutcome::LockBusy;
        return report;
    }

    const std::string path = CurrentStateFilePath(dataDir);
    CurrentStateReadReport read;
    {
        TableGuard guard = lock.Take();
        RemoveStaleSaveFiles(dataDir);
        if (!PathExists(path)) {
            report.outcome = WorkingTableLoadOutcome::NoFile;
            return report;
        }
        read = ReadCurrentStateFile(path, VehicleTable::Working,
                                    [&guard](VehicleRow&& row) { guard->Append(std::move(row)); });
        report.rowsLoaded = read.rowsRead;
        report.linesSkipped = read.badLines.size();
        if (read.Whole()) {
            report.outcome = WorkingTableLoadOutcome::Loaded;
            return report;
        }
        report.outcome = WorkingTableLoadOutcome::Damaged;
        // Still under the lock, so no save can replace the file first.
        report.keptAsidePath = KeepAside(path, clock.Now());
    }
    try {
        AppendLog(Utf8ToCp1250(DamageMessage(path, read, report)), kErrorLog, clock);
    } catch (const std::exception&) {
        // The rows are loaded and the file is kept; a log that cannot be written changes neither,
        // and the report still tells the caller what happened.
    }
    return report;
}

}  // namespace serwer
