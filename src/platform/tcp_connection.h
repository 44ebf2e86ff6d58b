#pragma once
// One accepted TCP connection as its handler sees it: blocking, 8-bit clean reads and writes, and
// an input buffer that bytes are "taken in" to. Reads are served from the input buffer first.
//
// Everything but Interrupt() and PeerAddress() belongs to the connection's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace serwer {

// The connection ended, broke, was closed, or its peer went silent beyond the idle limit.
class ConnectionError : public SerwerError {
public:
    using SerwerError::SerwerError;
};

class Connection {
public:
    // Takes ownership of the connected socket `fd`. A blocking read that receives nothing for
    // `idleLimit` fails, so a silent peer cannot hold its thread for ever; a write that cannot
    // proceed for that long fails too.
    Connection(int fd, std::chrono::milliseconds idleLimit, std::string peerAddress = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits until n bytes are there and returns them; no time limit but the idle limit. Throws
    // ConnectionError when the peer closes, the connection breaks or is closed; bytes that did
    // arrive stay in the input buffer then.
    std::string ReadExact(std::size_t n);
    // The same for a single byte.
    char ReadByte();

    // True while the connection is open or taken-in bytes still wait to be read. Takes in the
    // bytes that have already arrived, without waiting. False once the server stops.
    bool IsOpen();

    // Waits up to `timeout` for incoming bytes and takes in whatever arrives; returns early when
    // bytes arrive, and at once when the peer has closed. True when bytes were taken in.
    bool WaitForBytes(std::chrono::milliseconds timeout);
    // One pass of a collecting loop: waits as WaitForBytes, but not at all when bytes are already
    // taken in (IsOpen takes in what has arrived), so a loop never idles with data at hand.
    void PollForBytes(std::chrono::milliseconds timeout) {
        if (InputBufferEmpty()) {
            WaitForBytes(timeout);
        }
    }
    bool InputBufferEmpty() const { return buffer_.empty(); }
    // The whole input buffer, leaving it empty.
    std::string TakeInputBuffer();
    // Discards what was already taken in; bytes still on their way are not touched.
    void ClearInputBuffer() { buffer_.clear(); }

    // Sends all bytes, in one call. Throws ConnectionError when they cannot be sent.
    void Write(std::string_view bytes);

    // Closes the connection. Does nothing the second time.
    void Close();

    // Sleeps for `duration`, or less when the server stops meanwhile.
    void Pause(std::chrono::milliseconds duration);

    // "address:port" of the peer, for logs.
    const std::string& PeerAddress() const { return peerAddress_; }

    // From any thread (the server's Stop): wakes every wait and read of the connection's thread,
    // which then see a closed connection.
    void Interrupt();

private:
    enum class Arrival { kBytes, kNothing, kEnded };

    // Waits up to `timeout` for the socket to be readable, then takes in every byte that has
    // arrived. kEnded once the peer has closed or the connection broke.
    Arrival TakeIn(std::chrono::milliseconds timeout);
    // Takes in what has arrived without waiting.
    Arrival DrainAvailable();
    // Fills the buffer to n bytes or throws.
    void FillTo(std::size_t n);
    [[noreturn]] void ThrowEnded() const;

    int fd_;  // closed only by the own thread, and only under stateMutex_
    const std::chrono::milliseconds idleLimit_;
    const std::string peerAddress_;
    std::string buffer_;
    bool ended_ = false;    // peer closed (EOF) or the connection broke
    bool closed_ = false;   // Close() was called
    std::string endError_;  // why it broke, when it did

    std::atomic<bool> interrupted_{false};
    std::mutex stateMutex_;
    std::condition_variable wake_;
};

}  // namespace serwer
