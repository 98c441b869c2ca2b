#pragma once
// Stands for the main thread's event loop in tests without one: code posts
// functions here from any thread, and the test thread runs them in order
// when it chooses, so it can look at the state in between.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tvtest {

class PostedToMain {
public:
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> work) {
            {
                std::lock_guard lock(mutex_);
                posted_.push_back(std::move(work));
            }
            arrived_.notify_all();
        };
    }

    bool empty() {
        std::lock_guard lock(mutex_);
        return posted_.empty();
    }

    // Runs the next posted function once there is one; false when none came
    // within a minute (something hung).
    bool runNext() {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_for(lock, std::chrono::minutes(1), [this] { return !posted_.empty(); })) return false;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace tvtest
