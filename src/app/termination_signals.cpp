/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes the signal number as one byte to a
 * non-blocking pipe. A QSocketNotifier on the read end drains the pipe in the event loop and emits
 * terminationRequested once per byte. The pipe is a file-scope global because the handler can
 * reach nothing else.
 */
#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/system_error_text.h"

namespace serwer {

namespace {

int g_pipe[2] = {-1, -1};

void OnTerminationSignal(int signalNumber) {
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    // SIGTERM and SIGINT both fit in one byte, and ReadPipe hands the value back as an int.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The write is non-blocking, so if the pipe is full the byte is dropped rather than stalling
    // the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    // errno is restored so that the interrupted code does not see an error from the write.
    errno = savedErrno;
}

void InstallHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw SerwerError("Nie można przygotować obsługi sygnałów zakończenia: " +
                          SystemErrorText(errno));
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
    InstallHandler(SIGTERM, OnTerminationSignal);
    InstallHandler(SIGINT, OnTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
    // The default handlers return before the pipe closes, so no handler writes to a closed
    // descriptor.
    InstallHandler(SIGTERM, SIG_DFL);
    InstallHandler(SIGINT, SIG_DFL);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::ReadPipe() {
    unsigned char byte = 0;
    // Reads until the non-blocking pipe is empty, so each signal that arrived between
    // notifications emits once.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        emit terminationRequested(byte);
    }
}

}  // namespace serwer
