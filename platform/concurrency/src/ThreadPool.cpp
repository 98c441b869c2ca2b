#include "platform/concurrency/ThreadPool.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

ThreadPool::ThreadPool(std::size_t threads) {
    if (threads == 0) {
        throw std::invalid_argument("a thread pool needs at least one thread");
    }
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
}

ThreadPool::~ThreadPool() {
    // Stop all first so the queue drains on every worker, then join.
    for (auto& worker : workers_) {
        worker.request_stop();
    }
    workers_.clear();
}

std::size_t ThreadPool::defaultSize() noexcept {
    const std::size_t hardware = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hardware, 2, 4);
}

void ThreadPool::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ready_.notify_one();
}

void ThreadPool::work(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (jobs_.empty()) {
                return;  // stopped and drained
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();  // a packaged_task: never throws
    }
}

}  // namespace platform
