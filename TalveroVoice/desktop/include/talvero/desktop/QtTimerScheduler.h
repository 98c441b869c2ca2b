#pragma once
// Timers of the core on the Qt event loop of the thread that owns this
// object (the main thread). Not thread-safe.

#include "talvero/TimerScheduler.h"

#include <QObject>

#include <map>

class QTimer;

namespace talvero::desktop {

class QtTimerScheduler final : public QObject, public TimerScheduler {
    Q_OBJECT
public:
    explicit QtTimerScheduler(QObject* parent = nullptr);
    ~QtTimerScheduler() override;

    TimerID repeat(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void cancel(TimerID id) override;
    std::size_t activeCount() const { return timers_.size(); }

private:
    TimerID nextID_ = 1;
    std::map<TimerID, QTimer*> timers_;
};

}  // namespace talvero::desktop
