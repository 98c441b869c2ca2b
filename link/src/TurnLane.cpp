#include "TurnLane.h"

namespace sembrel {

std::shared_ptr<TurnLane> TurnLane::make(Executor mainThread) {
    return std::shared_ptr<TurnLane>(new TurnLane(std::move(mainThread)));
}

Executor TurnLane::executor() {
    return [weak = weak_from_this()](std::function<void()> task) {
        if (auto lane = weak.lock()) lane->post(std::move(task));
    };
}

void TurnLane::post(std::function<void()> task) {
    waiting_.push_back(std::move(task));
    if (scheduled_) return;
    scheduled_ = true;
    mainThread_([weak = weak_from_this()] {
        if (auto lane = weak.lock()) lane->runOne();
    });
}

void TurnLane::runOne() {
    scheduled_ = false;
    if (waiting_.empty()) return;
    auto task = std::move(waiting_.front());
    waiting_.pop_front();
    // Booked before the task runs: what it queues goes behind the rest.
    if (!waiting_.empty()) {
        scheduled_ = true;
        mainThread_([weak = weak_from_this()] {
            if (auto lane = weak.lock()) lane->runOne();
        });
    }
    task();
}

}  // namespace sembrel
