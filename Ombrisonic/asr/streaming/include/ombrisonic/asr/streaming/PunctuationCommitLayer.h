#pragma once
// Splits a streaming recognizer's changing partial text into committed text,
// which no longer changes, and ghost text, the provisional tail. Text commits at
// the last punctuation mark, after a quiet period, on request and at the end of
// an utterance.
//
// Thread-safe: calls are serialised. The update callback runs outside the lock,
// on the calling thread or, for a quiet-period commit, on the layer's timer thread.

#include "ombrisonic/asr/streaming/CommitLayerUpdate.h"

#include "platform/concurrency/Sleeper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ombrisonic {

class PunctuationCommitLayer {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    // `debounceTimeout` in seconds; a negative, non-finite or overflowing one
    // never commits. `punctuationMarks` are user-perceived characters (UTF-8).
    // `sleeper` times the quiet period.
    PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks, bool commitOnTimeout,
                           std::shared_ptr<platform::Sleeper> sleeper = platform::Sleeper::real());
    // Waits for a quiet-period task that is running; it then commits nothing.
    ~PunctuationCommitLayer();

    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    // `text` is the whole uncommitted tail; it replaces the ghost text.
    CommitLayerUpdate processPartialText(const std::string& text);
    CommitLayerUpdate processEOU();
    CommitLayerUpdate manualCommit();
    // Empties both texts and reports three empty texts with no reason.
    void reset();
    void setUpdateCallback(UpdateCallback callback);

private:
    struct Outcome;

    CommitLayerUpdate commitAll(CommitReason reason);
    void cancelDebounceLocked();
    void scheduleDebounceLocked();
    void appendGhostLocked();
    CommitLayerUpdate buildLocked(std::optional<CommitReason> reason) const;
    void runDebounce(std::stop_token stop, std::uint64_t generation);
    // Releases the lock, then sends the update and joins cancelled timer threads.
    void deliver(std::unique_lock<std::mutex>& lock, const CommitLayerUpdate* update);

    const double debounceTimeout_;
    const std::set<std::string> punctuationMarks_;  // NFC forms
    const bool commitOnTimeout_;
    const std::shared_ptr<platform::Sleeper> sleeper_;

    std::mutex mutex_;
    std::string committedText_;
    std::string ghostText_;
    std::uint64_t debounceGeneration_ = 0;  // wraps around
    UpdateCallback updateCallback_;
    std::vector<std::jthread> cancelledTasks_;  // stopped, to be joined outside the lock
    std::jthread debounceTask_;                 // last: joins before the state it uses goes away
};

}  // namespace ombrisonic
