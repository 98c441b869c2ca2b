#pragma once
// Runs tasks on a fixed set of workers, at most one task per worker at a time:
// a task takes the first free worker (free workers are kept in the order they
// became free), finished tasks are collected on the calling thread in the
// order they finish. The first error, or a stop of the caller's token, cancels
// every running task, waits for all of them and is rethrown; the other
// outcomes are dropped. runEach is the mode for a known list of tasks: each
// worker takes the next one itself, so none waits for the calling thread.
// Not thread-safe: one calling thread drives it; tasks run on its own threads.

#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/Channel.h"
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <vector>

namespace ombrisonic::detail {

template <typename Result>
class ChunkWorkerScheduler {
public:
    // Runs on a worker thread with the worker index and the tasks' stop token.
    using Task = std::function<Result(std::int64_t worker, std::stop_token stop)>;
    // Called on the calling thread for each finished task.
    using Collect = std::function<void(Result&& result, std::int64_t worker)>;

    ChunkWorkerScheduler(std::size_t workers, std::stop_token stop, Collect collect)
        : stop_(stop), collect_(std::move(collect)), group_(std::max<std::size_t>(workers, 1), stop) {
        for (std::size_t k = 0; k < std::max<std::size_t>(workers, 1); ++k) free_.push_back(static_cast<std::int64_t>(k));
    }

    ChunkWorkerScheduler(const ChunkWorkerScheduler&) = delete;
    ChunkWorkerScheduler& operator=(const ChunkWorkerScheduler&) = delete;

    // Runs body(); then collects every task still running. Any error leaves
    // through cancel-all, join-all and rethrow.
    template <typename Body>
    void run(Body&& body) {
        try {
            body();
            while (inFlight_ > 0) {
                platform::checkCancellation(stop_);
                collectOne();
            }
        } catch (...) {
            group_.cancel();
            group_.wait();
            throw;
        }
        group_.wait();
    }

    // Runs task(i, worker, stop) for every i in [0, count): each worker takes
    // the next i (in increasing order) as soon as it is free, so a worker never
    // waits while the calling thread collects or hands out. On the calling
    // thread, taken(i) is called once a worker has taken i (before i's result
    // is collected), and collect for each result. Errors and stops as in run().
    // Only on a scheduler with no task running.
    template <typename EachTask, typename Taken>
    void runEach(std::size_t count, EachTask&& task, Taken&& taken) {
        if (inFlight_ != 0) throw std::logic_error("ChunkWorkerScheduler::runEach with tasks running");
        std::atomic<std::size_t> next{0};
        const std::vector<std::int64_t> workers(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(
                                                                                     std::min(free_.size(), count)));
        try {
            for (const std::int64_t worker : workers) {
                group_.spawn([this, worker, count, &next, &task](std::stop_token token) {
                    for (std::size_t i = next++; i < count && !token.stop_requested(); i = next++) {
                        finished_.send({std::nullopt, worker, nullptr, i});
                        try {
                            finished_.send({task(i, worker, token), worker, nullptr, std::nullopt});
                        } catch (...) {
                            finished_.send({std::nullopt, worker, std::current_exception(), std::nullopt});
                            return;
                        }
                    }
                });
            }
            for (std::size_t collected = 0; collected < count;) {
                platform::checkCancellation(stop_);
                Outcome outcome = *finished_.receive(stop_);
                if (outcome.error) std::rethrow_exception(outcome.error);
                if (outcome.taken) {
                    taken(*outcome.taken);
                    continue;
                }
                ++collected;
                collect_(std::move(*outcome.result), outcome.worker);
            }
        } catch (...) {
            group_.cancel();
            group_.wait();
            throw;
        }
        group_.wait();
    }

    // Collects finished tasks until a worker is free. A collect callback may
    // itself start a task on the worker it just freed, so this loops.
    void waitForFreeWorker() {
        while (free_.empty()) {
            if (inFlight_ == 0) throw std::logic_error("ChunkWorkerScheduler lost track of its workers");
            collectOne();
        }
    }

    // Starts the task on the first free worker (see waitForFreeWorker) and gives its index.
    std::int64_t start(Task task) {
        waitForFreeWorker();
        const std::int64_t worker = free_.front();
        free_.pop_front();
        try {
            group_.spawn([this, worker, task = std::move(task)](std::stop_token token) {
                try {
                    finished_.send({task(worker, std::move(token)), worker, nullptr, std::nullopt});
                } catch (...) {
                    finished_.send({std::nullopt, worker, std::current_exception(), std::nullopt});
                }
            });
        } catch (...) {
            free_.push_front(worker);  // never started: still free
            throw;
        }
        ++inFlight_;
        return worker;
    }

    std::size_t inFlight() const noexcept { return inFlight_; }

private:
    struct Outcome {
        std::optional<Result> result;
        std::int64_t worker = 0;
        std::exception_ptr error;
        std::optional<std::size_t> taken;  // runEach: a worker took task `taken`; no result yet
    };

    void collectOne() {
        std::optional<Outcome> outcome = finished_.receive(stop_);
        --inFlight_;
        if (outcome->error) std::rethrow_exception(outcome->error);
        free_.push_back(outcome->worker);
        collect_(std::move(*outcome->result), outcome->worker);
    }

    std::stop_token stop_;
    Collect collect_;
    std::deque<std::int64_t> free_;
    std::size_t inFlight_ = 0;
    platform::Channel<Outcome> finished_;
    platform::TaskGroup<void> group_;  // last: joins every task before the channel goes away
};

}  // namespace ombrisonic::detail
