#include "history/history_writer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/date_time.h"
#include "platform/log_files.h"

namespace serwer {
namespace {

// Larger batches are split so that one transaction after a long outage stays short.
constexpr std::size_t kMaxBatch = 10'000;
// Even with nothing to write the thread looks at the clock this often, for the daily clean-up.
constexpr auto kIdleWake = std::chrono::minutes(1);

void Log(const std::string& utf8Text, const std::string& file) {
    try {
        AppendLog(Utf8ToCp1250(utf8Text), file);
    } catch (const std::exception&) {
        // An unwritable log is reported by the connections that write it.
    }
}

}  // namespace

HistoryWriter::HistoryWriter(HistoryWriterSettings settings)
    : settings_(std::move(settings)), thread_([this] { Run(); }) {}

HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HistoryWriter::Add(Position position) {
    {
        std::lock_guard lock(mutex_);
        ++added_;
        if (queue_.size() >= settings_.queueLimit) {
            ++dropped_;
            ++done_;
            return;
        }
        queue_.push_back(std::move(position));
    }
    wake_.notify_one();
}

bool HistoryWriter::WaitUntilWritten(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = added_;
    return written_.wait_for(lock, limit, [&] { return done_ >= target; });
}

void HistoryWriter::TakeBatch() {
    if (!batch_.empty() || queue_.empty()) {
        return;  // a failed batch goes first, whole
    }
    const std::size_t count = std::min(queue_.size(), kMaxBatch);
    batch_.assign(std::make_move_iterator(queue_.begin()),
                  std::make_move_iterator(queue_.begin() + std::ptrdiff_t(count)));
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(count));
}

bool HistoryWriter::MayTryNow() const {
    return !faulty_ || std::chrono::steady_clock::now() - lastFailure_ >= settings_.retryAfter;
}

void HistoryWriter::LogDropped(std::unique_lock<std::mutex>& lock) {
    if (dropped_ == droppedLogged_) {
        return;
    }
    const std::uint64_t count = dropped_ - droppedLogged_;
    droppedLogged_ = dropped_;
    lock.unlock();
    Log("Historia pozycji : kolejka pe\u0142na, pomini\u0119to " + std::to_string(count) +
            " pozycji",
        log_file::kErrors2);
    lock.lock();
}

bool HistoryWriter::WriteTaken(std::unique_lock<std::mutex>& lock) {
    const std::size_t count = batch_.size();
    lock.unlock();
    const bool written = Write();
    if (written) {
        PruneStep();  // a step at a time, so positions never wait for a whole clean-up
    }
    lock.lock();
    if (written) {
        done_ += count;
        written_.notify_all();
    }
    return written;
}

void HistoryWriter::Run() {
    // Opened at once, so that a file damaged before the start is found and kept aside now.
    Write();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        LogDropped(lock);
        if (MayTryNow()) {
            TakeBatch();
            if (!batch_.empty() || pruneCutoff_) {
                WriteTaken(lock);
                continue;
            }
            lock.unlock();
            StartPruningWhenDayChanged();
            lock.lock();
            if (pruneCutoff_) {
                continue;
            }
        }
        const auto wait = faulty_
                              ? std::min<std::chrono::milliseconds>(settings_.retryAfter, kIdleWake)
                              : std::chrono::milliseconds(kIdleWake);
        wake_.wait_for(lock, wait, [&] { return stopping_ || (!queue_.empty() && !faulty_); });
    }
    // One last attempt at a stop, whenever the previous one failed: what cannot be written now
    // would be lost with the process anyway.
    LogDropped(lock);
    for (TakeBatch(); !batch_.empty() && WriteTaken(lock); TakeBatch()) {
    }
}

void HistoryWriter::EnsureOpen() {
    if (store_) {
        return;
    }
    OpenedHistory opened = HistoryStore::Open(settings_.directory, settings_.clock->Now());
    if (const std::string text = opened.report.LogText(); !text.empty()) {
        Log(text, log_file::kErrors2);
    }
    store_.emplace(std::move(opened.store));
}

bool HistoryWriter::Write() {
    try {
        EnsureOpen();
        if (!batch_.empty()) {
            store_->Append(batch_);
            batch_.clear();
        }
        Recovered();
        return true;
    } catch (const std::exception& e) {
        Fault(e.what());
        return false;
    }
}

void HistoryWriter::StartPruningWhenDayChanged() {
    if (settings_.keepDays <= 0 || pruneCutoff_) {
        return;
    }
    const DateTime now = settings_.clock->Now();
    const auto today = std::chrono::floor<std::chrono::days>(now);
    if (prunedOn_ == today) {
        return;
    }
    prunedOn_ = today;
    pruneCutoff_ = now - std::chrono::days(settings_.keepDays);
    prunedCount_ = 0;
}

void HistoryWriter::PruneStep() {
    if (!pruneCutoff_) {
        return;
    }
    try {
        const std::size_t removed = store_->DeleteOlderThan(*pruneCutoff_, settings_.pruneBatch);
        prunedCount_ += removed;
        if (removed == settings_.pruneBatch) {
            return;  // more to go, after whatever positions have queued meanwhile
        }
    } catch (const std::exception& e) {
        Fault(e.what());
        return;
    }
    if (prunedCount_ > 0) {
        Log("Usuwamy z historii " + std::to_string(prunedCount_) + " pozycji sprzed " +
                FormatDisplayDateTime(*pruneCutoff_),
            log_file::kMain);
    }
    pruneCutoff_.reset();
}

void HistoryWriter::Fault(const std::string& what) {
    lastFailure_ = std::chrono::steady_clock::now();
    // Opened anew at the next attempt: a file damaged meanwhile is then kept aside.
    store_.reset();
    if (faulty_) {
        return;
    }
    faulty_ = true;
    Log("Nie zapisano historii pozycji : " + what + " ; pozycje czekaj\u0105 w pami\u0119ci," +
            " ponowimy pr\u00F3b\u0119",
        log_file::kErrors2);
}

void HistoryWriter::Recovered() {
    if (!faulty_) {
        return;
    }
    faulty_ = false;
    Log("Historia pozycji znowu si\u0119 zapisuje", log_file::kErrors2);
}

}  // namespace serwer
