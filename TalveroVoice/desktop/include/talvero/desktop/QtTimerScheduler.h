#pragma once
// Timers of the core on the Qt event loop of the thread that owns this
// object (the main thread). Not thread-safe.

#include "talvero/TimerScheduler.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace talvero::desktop {

class QtTimerScheduler final : public QObject, public TimerScheduler {
    Q_OBJECT
public:
    explicit QtTimerScheduler(QObject* parent = nullptr);
    ~QtTimerScheduler() override;

    TimerID repeat(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void cancel(TimerID id) override;
    std::size_t cancelAll() override;
    std::size_t activeCount() const { return timers_.size(); }

private:
    // The tick lives here, not in the timer's connection: a cancelled
    // QTimer goes later (a tick may cancel its own), its tick at once.
    struct Timer {
        QTimer* timer;
        std::shared_ptr<const std::function<void()>> tick;
    };
    void fire(TimerID id);

    TimerID nextID_ = 1;
    std::map<TimerID, Timer> timers_;
};

}  // namespace talvero::desktop
