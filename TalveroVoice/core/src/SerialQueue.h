#pragma once
// Runs work items one at a time, in order, on one owned thread. Items still
// queued when the queue is destroyed are dropped; a running one finishes.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace talvero {

class SerialQueue {
public:
    SerialQueue() : worker_([this](std::stop_token stop) { run(stop); }) {}
    ~SerialQueue() {
        {
            std::lock_guard lock(mutex_);
            items_.clear();
            worker_.request_stop();
        }
        wake_.notify_all();
    }
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        wake_.notify_one();
    }

    // Returns once every item posted before the call has run.
    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return items_.empty() && !busy_; });
    }

private:
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !items_.empty() || stop.stop_requested(); });
            if (stop.stop_requested()) return;
            auto item = std::move(items_.front());
            items_.pop_front();
            busy_ = true;
            lock.unlock();
            item();
            lock.lock();
            busy_ = false;
            if (items_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> items_;
    bool busy_ = false;
    std::jthread worker_;
};

}  // namespace talvero
