#include "platform/concurrency/Timer.h"

#include "platform/concurrency/Sleep.h"

#include <stdexcept>
#include <utility>

namespace platform {

namespace {

using Duration = Sleeper::Clock::duration;

Duration checkedInterval(Duration interval, Timer::Mode mode) {
    if (interval < Duration::zero() || (mode == Timer::Mode::repeating && interval == Duration::zero())) {
        throw std::invalid_argument("timer interval out of range");
    }
    return interval;
}

template <typename P>
P checkedPresent(P value, const char* what) {
    if (!value) {
        throw std::invalid_argument(what);
    }
    return value;
}

}  // namespace

// Checked in the initialisers so the thread starts last and fully formed.
Timer::Timer(Duration interval, Mode mode, std::function<void()> callback, std::shared_ptr<Sleeper> sleeper)
    : interval_(checkedInterval(interval, mode)),
      mode_(mode),
      callback_(checkedPresent(std::move(callback), "a timer needs a callback")),
      sleeper_(checkedPresent(std::move(sleeper), "a timer needs a sleeper")),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

Timer::~Timer() {
    cancel();
}

void Timer::cancel() {
    thread_.request_stop();
    if (runner_.load() == std::this_thread::get_id()) {
        return;  // from the callback: joining ourselves would deadlock
    }
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Timer::run(std::stop_token stop) {
    runner_.store(std::this_thread::get_id());
    auto next = deadlineAfter(sleeper_->now(), interval_);
    while (sleeper_->sleepUntil(next, stop) && !stop.stop_requested()) {
        try {
            callback_();
        } catch (...) {
            return;  // documented: an escaping exception ends the timer
        }
        if (mode_ == Mode::once) {
            return;
        }
        const auto now = sleeper_->now();
        next = deadlineAfter(next, interval_);
        if (next <= now) {
            next = deadlineAfter(next, ((now - next) / interval_ + 1) * interval_);
        }
    }
}

}  // namespace platform
