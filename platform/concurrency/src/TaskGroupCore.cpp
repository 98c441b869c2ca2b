#include "platform/concurrency/detail/TaskGroupCore.h"

#include <utility>

namespace platform::detail {

TaskGroupCore::TaskGroupCore(std::size_t threads, std::stop_token parent) : pool_(threads) {
    if (parent.stop_possible()) {
        parentLink_.emplace(parent, RequestStop{stop_});
    }
}

TaskGroupCore::~TaskGroupCore() {
    // Tasks still running are asked to stop; pool_ then drains and joins.
    cancel();
}

void TaskGroupCore::spawn(std::function<void(std::stop_token)> body) {
    {
        std::lock_guard lock(mutex_);
        ++pending_;
    }
    try {
        // The future is dropped: completion is counted by finished().
        pool_.submit([this, body = std::move(body)] {
            std::exception_ptr error;
            try {
                body(stop_.get_token());
            } catch (...) {
                error = std::current_exception();
            }
            finished(std::move(error));
        });
    } catch (...) {
        finished(nullptr);
        throw;
    }
}

void TaskGroupCore::finished(std::exception_ptr error) {
    if (error) {
        {
            std::lock_guard lock(mutex_);
            if (!firstError_) {
                firstError_ = error;
            }
        }
        // Only after recording, so errors siblings throw on seeing the stop
        // can never be taken for the first one.
        stop_.request_stop();
    }
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) {
        idle_.notify_all();
    }
}

std::exception_ptr TaskGroupCore::join() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_ == 0; });
    return std::exchange(firstError_, nullptr);
}

}  // namespace platform::detail
