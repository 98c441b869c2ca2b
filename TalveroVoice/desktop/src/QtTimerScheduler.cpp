#include "talvero/desktop/QtTimerScheduler.h"

#include <QTimer>

#include <utility>

namespace talvero::desktop {

QtTimerScheduler::QtTimerScheduler(QObject* parent) : QObject(parent) {}

QtTimerScheduler::~QtTimerScheduler() {
    const auto timers = std::exchange(timers_, {});  // the ticks go last, the map already empty
    for (const auto& [id, entry] : timers) delete entry.timer;
}

TimerScheduler::TimerID QtTimerScheduler::repeat(std::chrono::milliseconds interval, std::function<void()> tick) {
    const TimerID id = nextID_++;
    auto* timer = new QTimer(this);
    // The 40 ms release watcher should not drift to the coarse timer's 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, [this, id] { fire(id); });
    timers_[id] = Timer{timer, std::make_shared<const std::function<void()>>(std::move(tick))};
    timer->start();
    return id;
}

void QtTimerScheduler::fire(TimerID id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    const auto tick = found->second.tick;  // kept while it runs: it may cancel its own timer
    (*tick)();
}

void QtTimerScheduler::cancel(TimerID id) {
    auto cancelled = timers_.extract(id);  // its tick goes once the map is whole again
    if (cancelled.empty()) return;
    QTimer* timer = cancelled.mapped().timer;
    timer->stop();
    // A tick may cancel its own timer: delete once the tick has returned.
    timer->deleteLater();
}

std::size_t QtTimerScheduler::cancelAll() {
    const auto cancelled = std::exchange(timers_, {});
    for (const auto& [id, entry] : cancelled) {
        entry.timer->stop();
        entry.timer->deleteLater();
    }
    return cancelled.size();
}

}  // namespace talvero::desktop
