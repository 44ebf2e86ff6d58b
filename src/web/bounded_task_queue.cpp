/*
 * Worker threads sleep on taskReady_ until a task or shutdown comes. enqueue sleeps on roomFreed_
 * while the deque holds `capacity` tasks, and a worker frees a place before it runs the task it
 * took. The deque, the stop flag and both waits share one mutex.
 */
#include "web/bounded_task_queue.h"

namespace serwer {

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t capacity)
    : capacity_(capacity) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

BoundedTaskQueue::~BoundedTaskQueue() {
    shutdown();
}

void BoundedTaskQueue::enqueue(std::function<void()> task) {
    {
        std::unique_lock lock(mutex_);
        // Once stopping_ is set this wait no longer blocks, so a late task can be pushed even past
        // capacity.
        roomFreed_.wait(lock, [this] { return tasks_.size() < capacity_ || stopping_; });
        tasks_.push_back(std::move(task));
    }
    taskReady_.notify_one();
}

void BoundedTaskQueue::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    taskReady_.notify_all();
    roomFreed_.notify_all();
    // The joinable check lets the destructor call shutdown again after an explicit call without
    // joining a thread twice.
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void BoundedTaskQueue::Work() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            taskReady_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
            if (tasks_.empty()) {
                return;  // stopping, and nothing left: every accepted socket gets closed
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Room is signalled before the task runs, so a waiting enqueue can go on while this worker
        // is still busy.
        roomFreed_.notify_one();
        task();
    }
}

}  // namespace serwer
