#pragma once
// Structured concurrency: child tasks on an owned pool, cancelled together on
// the first error, joined before the group goes away.

#include "platform/concurrency/ThreadPool.h"
#include "platform/concurrency/detail/TaskGroupCore.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace platform {

// Runs tasks on its own pool of `threads` threads (at most that many at once;
// tasks that wait for each other need enough threads). Every task receives the
// group's stop token, which is triggered by the first task to throw, by
// cancel(), or by the optional parent token. Tasks spawned after that still
// run, with the token already stopped. wait() joins every task, then rethrows
// the first error, or returns the results in spawn order.
// Thread-safe: spawn and cancel from any thread, tasks included; call wait()
// from outside the group's own tasks, and not while another thread outside
// the group may still spawn. Destruction without wait() cancels the
// tasks and joins them, dropping their results and errors.
template <typename T>
class TaskGroup {
public:
    using Task = std::function<T(std::stop_token)>;

    explicit TaskGroup(std::size_t threads = ThreadPool::defaultSize(), std::stop_token parent = {})
        : core_(threads, std::move(parent)) {}

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(Task task) {
        std::size_t index = 0;
        {
            std::lock_guard lock(resultsMutex_);
            index = results_.size();
            results_.emplace_back();
        }
        core_.spawn([this, index, task = std::move(task)](std::stop_token stop) {
            T value = task(std::move(stop));
            std::lock_guard lock(resultsMutex_);
            results_[index].emplace(std::move(value));
        });
    }

    // Waits for every task spawned so far. Rethrows the first error if any
    // task threw; otherwise gives their results in spawn order. Either way the
    // group is left empty (a stopped token stays stopped).
    std::vector<T> wait() {
        std::exception_ptr error = core_.join();
        std::vector<std::optional<T>> slots;
        {
            std::lock_guard lock(resultsMutex_);
            slots.swap(results_);
        }
        if (error) {
            std::rethrow_exception(error);
        }
        std::vector<T> values;
        values.reserve(slots.size());
        for (auto& slot : slots) {
            values.push_back(std::move(slot.value()));
        }
        return values;
    }

    void cancel() noexcept { core_.cancel(); }
    bool cancelled() const noexcept { return core_.token().stop_requested(); }
    std::stop_token stopToken() const noexcept { return core_.token(); }

private:
    std::mutex resultsMutex_;
    std::vector<std::optional<T>> results_;
    detail::TaskGroupCore core_;  // last: joins the tasks before results_ goes away
};

// Tasks that produce no value.
template <>
class TaskGroup<void> {
public:
    using Task = std::function<void(std::stop_token)>;

    explicit TaskGroup(std::size_t threads = ThreadPool::defaultSize(), std::stop_token parent = {})
        : core_(threads, std::move(parent)) {}

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(Task task) { core_.spawn(std::move(task)); }

    // Waits for every task spawned so far; rethrows the first error.
    void wait() {
        if (std::exception_ptr error = core_.join()) {
            std::rethrow_exception(error);
        }
    }

    void cancel() noexcept { core_.cancel(); }
    bool cancelled() const noexcept { return core_.token().stop_requested(); }
    std::stop_token stopToken() const noexcept { return core_.token(); }

private:
    detail::TaskGroupCore core_;
};

}  // namespace platform
