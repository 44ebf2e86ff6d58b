/*
 * Runs one table change on a thread of its own. Start launches the thread, which takes the write
 * lock, applies the change and posts Finish back to this object's thread. Finish joins the thread
 * and emits finished.
 */
#include "app/background_table_change.h"

#include <exception>

namespace serwer {

BackgroundTableChange::BackgroundTableChange(QObject* parent) : QObject(parent) {}

BackgroundTableChange::~BackgroundTableChange() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundTableChange::Start(TableLock& lock, std::function<void(WorkingTable&)> change) {
    if (running_) {
        return;
    }
    // A thread that ended but was never joined must be joined before thread_ is reassigned, or the
    // std::thread assignment terminates the program.
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = true;
    thread_ = std::thread([this, &lock, change = std::move(change)]() {
        QString error;
        try {
            // The guard ends with the try block, so the lock is released before Finish is queued.
            TableGuard guard = lock.TakeForWriting();
            change(guard.Table());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Queued to this object: dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, error]() { Finish(error); }, Qt::QueuedConnection);
    });
}

void BackgroundTableChange::Finish(const QString& error) {
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
    emit finished(error);
}

}  // namespace serwer
