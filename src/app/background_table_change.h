#pragma once
// A change of the working table asked for by the operator. A download can hold TableLock for
// minutes, so the window never waits for it on its own thread: a thread of its own waits, makes
// the change while it holds the lock, releases it, and hands the outcome back to the window's
// thread, whose event loop keeps running all the while.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

#include "register/table_lock.h"

namespace serwer {

class BackgroundTableChange : public QObject {
    Q_OBJECT

public:
    explicit BackgroundTableChange(QObject* parent = nullptr);
    // Waits for a change still under way (stop the server first, so no download holds the lock).
    ~BackgroundTableChange() override;

    // Starts waiting for the lock; `change` runs on the waiting thread while the lock is held,
    // and an exception it throws becomes the outcome's error text. One change at a time.
    void Start(TableLock& lock, std::function<void(WorkingTable&)> change);
    bool Running() const { return running_; }

signals:
    // On the thread of this object, after the lock has been released; empty when the change
    // was made.
    void finished(const QString& error);

private:
    void Finish(const QString& error);

    std::thread thread_;
    bool running_ = false;
};

}  // namespace serwer
