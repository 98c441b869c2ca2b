#pragma once
// The test's main executor with a gate: while held, a post from any thread
// but the main one is queued and then keeps its caller (the network thread,
// when the manual clock stands still) from returning, so the test can put
// the server's network thread behind its main thread at will.
// Thread-safe; the state outlives the fixture in the tasks it queued.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace linktest {

class HeldExecutor {
public:
    using Post = std::function<void(std::function<void()>)>;

    // Call on the main thread.
    static Post around(Post post, const std::shared_ptr<HeldExecutor>& gate) {
        return [post = std::move(post), gate, mainId = std::this_thread::get_id()](std::function<void()> task) {
            {
                std::lock_guard lock(gate->mutex_);
                ++gate->pending_;
            }
            post([gate, task = std::move(task)] {
                task();
                std::lock_guard lock(gate->mutex_);
                --gate->pending_;
                gate->changed_.notify_all();
            });
            if (std::this_thread::get_id() == mainId) return;
            std::unique_lock lock(gate->mutex_);
            ++gate->waiting_;
            gate->changed_.notify_all();
            gate->changed_.wait(lock, [&] { return !gate->holding_; });
            --gate->waiting_;
        };
    }

    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }

    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

    // A thread is held and the main thread has run everything posted; false
    // when the guard runs out first.
    bool waitUntilHeldAndIdle(std::chrono::seconds guard = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return waiting_ > 0 && pending_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int waiting_ = 0;  // callers kept
    int pending_ = 0;  // posted, not yet run
};

}  // namespace linktest
