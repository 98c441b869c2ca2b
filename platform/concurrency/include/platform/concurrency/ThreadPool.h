#pragma once
// A fixed set of worker threads running submitted jobs in submission order.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Thread-safe: submit may be called from any thread, including from a job.
// Destruction runs every job already queued, then joins the workers.
class ThreadPool {
public:
    // `threads` >= 1, else std::invalid_argument.
    explicit ThreadPool(std::size_t threads = defaultSize());
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `job`; its result or exception arrives through the future.
    // Dropping the future does not wait for the job.
    template <typename F>
    auto submit(F&& job) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(job));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }

    std::size_t size() const noexcept { return workers_.size(); }

    // A small pool: between 2 and 4 threads, by hardware.
    static std::size_t defaultSize() noexcept;

private:
    void post(std::function<void()> job);
    void work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::jthread> workers_;  // last: joins before the queue goes away
};

}  // namespace platform
