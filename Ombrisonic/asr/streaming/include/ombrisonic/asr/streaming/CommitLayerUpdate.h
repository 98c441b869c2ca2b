#pragma once
// What the punctuation commit layer reports after each change. Plain values.

#include <chrono>
#include <optional>
#include <string>

namespace ombrisonic {

struct CommitReason {
    enum class Kind { punctuation, debounceTimeout, manualCommit, endOfUtterance };

    Kind kind = Kind::manualCommit;
    std::string mark;  // the punctuation character (UTF-8) of Kind::punctuation, else empty

    static CommitReason punctuation(std::string mark) { return {Kind::punctuation, std::move(mark)}; }
    static CommitReason debounceTimeout() { return {Kind::debounceTimeout, {}}; }
    static CommitReason manualCommit() { return {Kind::manualCommit, {}}; }
    static CommitReason endOfUtterance() { return {Kind::endOfUtterance, {}}; }

    bool operator==(const CommitReason&) const = default;
};

struct CommitLayerUpdate {
    std::string committedText;
    std::string ghostText;
    std::string totalText;  // committedText followed directly by ghostText
    std::optional<CommitReason> lastCommitReason;
    std::chrono::system_clock::time_point timestamp;
};

}  // namespace ombrisonic
