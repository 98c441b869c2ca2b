#pragma once
// Turns at the store file's write lock between "Delete everything", which
// deletes in short transactions on a thread of its own, and the saves of the
// main thread: a save waits at most for the transaction under way, and the
// deletion starts no other while a save waits or writes. Thread-safe.

#include <condition_variable>
#include <mutex>

namespace talvero::detail {

class StoreWriteTurns {
public:
    // Held for one turn; the next goes when it is destroyed.
    class Turn {
    public:
        Turn(StoreWriteTurns& turns, bool save) : turns_(&turns), save_(save) {}
        ~Turn() {
            if (turns_) turns_->end(save_);
        }
        Turn(Turn&& other) noexcept : turns_(other.turns_), save_(other.save_) { other.turns_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;

    private:
        StoreWriteTurns* turns_;
        bool save_;
    };

    // The deletion's next transaction: waits while a save waits or writes.
    Turn deletion() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return saves_ == 0; });
        deleting_ = true;
        return Turn(*this, false);
    }

    // A save: waits for the deletion's transaction under way to end.
    Turn save() {
        std::unique_lock lock(mutex_);
        ++saves_;
        changed_.wait(lock, [this] { return !deleting_; });
        return Turn(*this, true);
    }

private:
    void end(bool save) {
        {
            std::lock_guard lock(mutex_);
            if (save) {
                --saves_;
            } else {
                deleting_ = false;
            }
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int saves_ = 0;          // saves waiting or writing
    bool deleting_ = false;  // a deletion transaction is under way
};

}  // namespace talvero::detail
