#include "talvero/desktop/QtTimerScheduler.h"

#include <QTimer>

#include <utility>

namespace talvero::desktop {

QtTimerScheduler::QtTimerScheduler(QObject* parent) : QObject(parent) {}

QtTimerScheduler::~QtTimerScheduler() {
    for (auto& [id, timer] : timers_) delete timer;
}

TimerScheduler::TimerID QtTimerScheduler::repeat(std::chrono::milliseconds interval, std::function<void()> tick) {
    const TimerID id = nextID_++;
    auto* timer = new QTimer(this);
    // The 40 ms release watcher should not drift to the coarse timer's 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, [tick = std::move(tick)] { tick(); });
    timers_[id] = timer;
    timer->start();
    return id;
}

void QtTimerScheduler::cancel(TimerID id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    QTimer* timer = found->second;
    timers_.erase(found);
    timer->stop();
    // A tick may cancel its own timer: delete once the tick has returned.
    timer->deleteLater();
}

}  // namespace talvero::desktop
