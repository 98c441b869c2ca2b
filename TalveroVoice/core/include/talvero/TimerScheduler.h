#pragma once
// Repeating timers on the main thread, injectable so that tests run them by
// hand. The application installs one on its event loop.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace talvero {

class TimerScheduler {
public:
    using TimerID = std::uint64_t;
    virtual ~TimerScheduler() = default;
    // Calls `tick` every `interval` until cancelled; the first call comes one
    // interval from now.
    virtual TimerID repeat(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    // Unknown or already cancelled ids are ignored. A tick may cancel its own
    // timer. A cancelled timer's tick is destroyed at once (it may own a
    // suspended task), and may call the scheduler meanwhile.
    virtual void cancel(TimerID id) = 0;
    // Cancels every timer (the application's end); how many there were.
    virtual std::size_t cancelAll() = 0;

    // Calls `action` once, `delay` from now.
    TimerID after(std::chrono::milliseconds delay, std::function<void()> action) {
        auto id = std::make_shared<TimerID>(0);
        *id = repeat(delay, [this, id, action = std::move(action)] {
            cancel(*id);
            action();
        });
        return *id;
    }
};

// Timers that fire only when advance() moves time on. Not thread-safe.
class ManualTimerScheduler final : public TimerScheduler {
public:
    TimerID repeat(std::chrono::milliseconds interval, std::function<void()> tick) override {
        const TimerID id = nextID_++;
        timers_[id] = Timer{interval, now_ + interval, std::move(tick)};
        return id;
    }
    void cancel(TimerID id) override {
        auto cancelled = timers_.extract(id);  // its tick goes once the map is whole again
    }
    std::size_t cancelAll() override {
        const auto cancelled = std::exchange(timers_, {});
        return cancelled.size();
    }

    // Fires every tick due up to now + step, in time order.
    void advance(std::chrono::milliseconds step) {
        const auto end = now_ + step;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
            }
            if (next == timers_.end()) break;
            now_ = next->second.due;
            next->second.due += next->second.interval;
            auto tick = next->second.tick;  // the tick may cancel its timer
            tick();
        }
        now_ = end;
    }
    std::size_t activeCount() const { return timers_.size(); }

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds due;
        std::function<void()> tick;
    };
    std::chrono::milliseconds now_{0};
    TimerID nextID_ = 1;
    std::map<TimerID, Timer> timers_;
};

}  // namespace talvero
