#pragma once
// The type-independent part of TaskGroup: pool, cancellation, pending count
// and the first error.

#include "platform/concurrency/ThreadPool.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

namespace platform::detail {

// Thread-safe. Destruction cancels and waits for every task.
class TaskGroupCore {
public:
    TaskGroupCore(std::size_t threads, std::stop_token parent);
    ~TaskGroupCore();

    TaskGroupCore(const TaskGroupCore&) = delete;
    TaskGroupCore& operator=(const TaskGroupCore&) = delete;

    // Runs `body` on the pool with the group's stop token. An exception it
    // throws is recorded (the first one only) and cancels the group.
    void spawn(std::function<void(std::stop_token)> body);

    // Waits until no task is pending; gives the first error (null if none)
    // and forgets it.
    std::exception_ptr join();

    void cancel() noexcept { stop_.request_stop(); }
    std::stop_token token() const noexcept { return stop_.get_token(); }

private:
    struct RequestStop {
        std::stop_source source;
        void operator()() const noexcept { source.request_stop(); }
    };

    void finished(std::exception_ptr error);

    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t pending_ = 0;
    std::exception_ptr firstError_;
    std::stop_source stop_;
    std::optional<std::stop_callback<RequestStop>> parentLink_;
    ThreadPool pool_;  // last: its workers join before the state above goes away
};

}  // namespace platform::detail
