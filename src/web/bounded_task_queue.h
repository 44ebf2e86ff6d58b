#pragma once
// The web server's threads: a fixed few, and a short queue of accepted connections in front of
// them. When the queue is full the accepting thread waits for room, so that further connections
// stay in the kernel's listen queue (and then are refused there) instead of piling up as open
// descriptors and memory in the process the units' server shares.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace serwer {

class BoundedTaskQueue final : public httplib::TaskQueue {
public:
    BoundedTaskQueue(std::size_t threads, std::size_t capacity);
    ~BoundedTaskQueue() override;

    void enqueue(std::function<void()> task) override;
    // Runs what is queued, then ends the threads.
    void shutdown() override;

private:
    void Work();

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable taskReady_;
    std::condition_variable roomFreed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace serwer
