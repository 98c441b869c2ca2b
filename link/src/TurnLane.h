#pragma once
// Turns for connections that have not proved themselves: what waits here
// runs one task per turn of the main thread's queue, however many wait, so a
// crowd's lines cost that queue one entry at a time and a phone's handshake
// is not kept behind them. Main thread only.

#include "sembrel/LinkExecutor.h"

#include <deque>
#include <functional>
#include <memory>

namespace sembrel {

class TurnLane : public std::enable_shared_from_this<TurnLane> {
public:
    static std::shared_ptr<TurnLane> make(Executor mainThread);
    // Queues a task in the lane; holds the lane weakly (tasks of a lane that
    // is gone are dropped).
    Executor executor();

private:
    explicit TurnLane(Executor mainThread) : mainThread_(std::move(mainThread)) {}
    void post(std::function<void()> task);
    void runOne();

    const Executor mainThread_;
    std::deque<std::function<void()>> waiting_;
    bool scheduled_ = false;  // a turn of the main queue is booked for the front task
};

}  // namespace sembrel
