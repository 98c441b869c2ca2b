#pragma once
// A test's main thread: one thread running posted functions in order, as
// the application's event loop does. The test thread talks to it through
// call() and waitUntil().

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace tvtest {

class MainThread {
public:
    MainThread() : thread_([this](std::stop_token stop) { run(stop); }) {}

    // A post function for code that takes an injected main-thread executor.
    std::function<void(std::function<void()>)> executor() {
        return [this](std::function<void()> task) { post(std::move(task)); };
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Runs `work` on the main thread and returns its result.
    template <typename F>
    auto call(F work) -> decltype(work()) {
        // Through one std::function type per result: a task and future made
        // per caller's lambda cost every test file seconds of compile time.
        return callFunction<decltype(work())>(std::move(work));
    }

    // Polls `condition` on the main thread; false when the guard runs out
    // first (the guard only stops a broken test from hanging).
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds guard = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (!call([&] { return condition(); })) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    template <typename R>
    R callFunction(std::function<R()> work) {
        std::packaged_task<R()> task(std::move(work));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        // The stop-token wait wakes under the lock when the thread is stopped
        // (on destruction), so a stop that comes between a check and the wait is not lost.
        while (wake_.wait(lock, stop, [&] { return !tasks_.empty(); })) {
            while (!tasks_.empty()) {
                auto task = std::move(tasks_.front());
                tasks_.pop_front();
                lock.unlock();
                task();
                task = nullptr;
                lock.lock();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> tasks_;
    std::jthread thread_;  // last: stopped and joined first
};

}  // namespace tvtest
