#pragma once
// Runs a build on a thread of its own and hands what it made to a receiver
// on the main thread: at background priority, unless the user waits for it. A new start, or the end of its owner, asks the running
// build to stop (its stop token) and waits for it; a result that arrives
// after a newer start, or once the receiver is gone, is dropped. Main thread
// only (the build itself runs on its thread and sees only what it was given).

#include "platform/concurrency/BackgroundPriority.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

namespace talvero::pages {

class BackgroundBuild {
public:
    // What the build gives back: runs on the receiver's thread.
    using Done = std::function<void()>;
    using Work = std::function<Done(std::stop_token)>;

    enum class Priority { background, awaited };

    explicit BackgroundBuild(QObject* receiver, Priority priority = Priority::background)
        : receiver_(receiver), priority_(priority) {}
    ~BackgroundBuild() { stop(); }
    BackgroundBuild(const BackgroundBuild&) = delete;
    BackgroundBuild& operator=(const BackgroundBuild&) = delete;

    // Stops any running build, then starts `work`; the Done it returns runs
    // on the main thread unless it was stopped.
    void start(Work work) {
        stop();
        const std::uint64_t generation = ++generation_;
        running_ = true;
        thread_ = std::jthread([this, generation, background = priority_ == Priority::background,
                                work = std::move(work)](std::stop_token stop) {
            // The event loop comes first when the processor is busy (and the
            // threads this one starts inherit its priority).
            if (background) platform::concurrency::useBackgroundPriority();
            Done done = work(stop);
            if (stop.stop_requested() || !done) return;
            // `this` is read only on the main thread, where the generation
            // tells a result of an earlier start from the current one.
            QMetaObject::invokeMethod(
                receiver_,
                [this, generation, done = std::move(done)] {
                    if (generation != generation_) return;
                    running_ = false;
                    done();
                },
                Qt::QueuedConnection);
        });
    }

    // Asks the running build to stop and waits for it; its result is dropped.
    void stop() {
        ++generation_;
        running_ = false;
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

    // A build was started and its result has not arrived yet.
    bool running() const { return running_; }

private:
    QObject* receiver_;
    Priority priority_;
    std::uint64_t generation_ = 0;
    bool running_ = false;
    std::jthread thread_;
};

}  // namespace talvero::pages
