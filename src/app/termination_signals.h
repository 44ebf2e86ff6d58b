#pragma once
// SIGTERM and SIGINT (a service manager stopping the program, Ctrl+C) turned into a Qt signal on
// the window's thread. The handler only writes one byte to a pipe; a socket notifier reads it in
// the event loop, where the program can stop the server and save its settings.
#include <QObject>

class QSocketNotifier;

namespace serwer {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // One instance per process; installs the handlers for SIGTERM and SIGINT.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void terminationRequested(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace serwer
