/*
 * Splits incoming transcript text into a committed part, which grows until reset, and a ghost
 * part, which each new partial replaces. The last punctuation mark in a partial commits the text
 * up to it; a partial without one waits as ghost text for an end of utterance, a manual commit or
 * a quiet period timed on its own thread. Each operation that changes the text takes the mutex,
 * cancels the pending quiet period, edits the two strings and hands its lock to deliver, which
 * unlocks before it runs the callback and joins cancelled threads. A generation counter keeps a
 * thread that wakes late from committing.
 */
#include "ombrisonic/asr/streaming/PunctuationCommitLayer.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace ombrisonic {

namespace {

// One user-perceived character: its byte span in the UTF-8 text and its NFC form.
struct CommitLayerCluster {
    // The span is half-open and indexes the string as commitLayerText returns it, not the raw
    // input.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string nfc;
    bool whiteSpace = false;
};

// Normalizing lets a mark written as a base character plus a combining sign equal its precomposed
// form. If ICU fails, the text comes back unnormalized.
std::string commitLayerNfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    if (U_FAILURE(status)) return text.toUTF8String(out);
    const icu::UnicodeString normalized = nfc->normalize(text, status);
    return U_FAILURE(status) ? text.toUTF8String(out) : normalized.toUTF8String(out);
}

std::vector<CommitLayerCluster> commitLayerClusters(const std::string& text) {
    std::vector<CommitLayerCluster> clusters;
    if (text.empty()) return clusters;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return clusters;
    breaks->setText(unicode);
    // ICU's break positions count UTF-16 units, so byte offsets are summed separately. In "a…b"
    // the ellipsis is one unit but three bytes, which puts b at bytes 4 to 5.
    std::size_t byte = 0;
    std::int32_t start = breaks->first();
    for (std::int32_t stop = breaks->next(); stop != icu::BreakIterator::DONE; start = stop, stop = breaks->next()) {
        const icu::UnicodeString piece = unicode.tempSubStringBetween(start, stop);
        std::string utf8;
        piece.toUTF8String(utf8);
        // Malformed input turns into U+FFFD, so byte spans follow the re-encoded piece.
        CommitLayerCluster cluster{byte, byte + utf8.size(), commitLayerNfc(piece),
                                   u_isUWhiteSpace(piece.char32At(0)) != 0};
        byte = cluster.end;
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

// The text as the clusters see it (identical to the input for valid UTF-8).
std::string commitLayerText(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUTF8String(out);
    return out;
}

bool commitLayerEndsWithWhiteSpace(const std::string& text) {
    const auto clusters = commitLayerClusters(text);
    return !clusters.empty() && clusters.back().whiteSpace;
}

// The quiet period, or nothing when it cannot be slept (negative, NaN, too long).
std::optional<std::chrono::nanoseconds> commitLayerDelay(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    const double nanoseconds = seconds * 1e9;
    // As a double, the int64 maximum rounds up to 2^63, which no longer fits, hence >= and not >.
    // Casting such a value would be undefined behaviour.
    if (nanoseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

}  // namespace

PunctuationCommitLayer::PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks,
                                               bool commitOnTimeout, std::shared_ptr<platform::Sleeper> sleeper)
    : debounceTimeout_(debounceTimeout),
      punctuationMarks_([&] {
          std::set<std::string> marks;
          // Marks are stored in the same NFC form as the clusters, since the lookup compares the
          // strings exactly.
          for (const std::string& mark : punctuationMarks) marks.insert(commitLayerNfc(icu::UnicodeString::fromUTF8(mark)));
          return marks;
      }()),
      commitOnTimeout_(commitOnTimeout),
      sleeper_(sleeper ? std::move(sleeper) : platform::Sleeper::real()) {}

PunctuationCommitLayer::~PunctuationCommitLayer() {
    std::unique_lock lock(mutex_);
    // A quiet-period thread uses members of this object, so it is cancelled here and then joined
    // by deliver. The null update means that no callback runs.
    cancelDebounceLocked();
    deliver(lock, nullptr);
}

CommitLayerUpdate PunctuationCommitLayer::processPartialText(const std::string& rawText) {
    // Re-encoding comes first so that the cluster spans are valid offsets into this very string.
    const std::string text = commitLayerText(rawText);
    const auto clusters = commitLayerClusters(text);
    std::unique_lock lock(mutex_);
    cancelDebounceLocked();

    std::optional<std::size_t> markIndex;
    // Searching from the end makes the last mark win: "Hi. Yes! ok" commits through the "!" and
    // leaves "ok" as ghost text.
    for (std::size_t i = clusters.size(); i-- > 0;) {
        if (punctuationMarks_.count(clusters[i].nfc) != 0) {
            markIndex = i;
            break;
        }
    }

    CommitLayerUpdate update;
    if (markIndex) {
        const CommitLayerCluster& mark = clusters[*markIndex];
        std::size_t ghostIndex = *markIndex + 1;
        while (ghostIndex < clusters.size() && clusters[ghostIndex].whiteSpace) ++ghostIndex;
        // In "Hi.  yes" the mark ends at byte 3 and the ghost text starts at 5, so both blanks are
        // committed with the mark. If only blanks follow the mark, the ghost text is empty.
        const std::size_t ghostStart = ghostIndex < clusters.size() ? clusters[ghostIndex].begin : text.size();
        std::string separator = text.substr(mark.end, ghostStart - mark.end);
        // "Hi.yes" and "Hi." have nothing between the mark and what follows, so a blank is added
        // to keep the next words apart from the mark.
        if (separator.empty()) separator = " ";
        committedText_ += text.substr(0, mark.end) + separator;
        ghostText_ = text.substr(ghostStart);
        update = buildLocked(CommitReason::punctuation(text.substr(mark.begin, mark.end - mark.begin)));
    } else {
        ghostText_ = text;
        scheduleDebounceLocked();
        update = buildLocked(std::nullopt);
    }
    deliver(lock, &update);
    return update;
}

CommitLayerUpdate PunctuationCommitLayer::processEOU() { return commitAll(CommitReason::endOfUtterance()); }

CommitLayerUpdate PunctuationCommitLayer::manualCommit() { return commitAll(CommitReason::manualCommit()); }

void PunctuationCommitLayer::reset() {
    std::unique_lock lock(mutex_);
    cancelDebounceLocked();
    committedText_.clear();
    ghostText_.clear();
    const CommitLayerUpdate update = buildLocked(std::nullopt);
    deliver(lock, &update);
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

// The reason is reported even when there was no ghost text; the update then carries the committed
// text unchanged.
CommitLayerUpdate PunctuationCommitLayer::commitAll(CommitReason reason) {
    std::unique_lock lock(mutex_);
    cancelDebounceLocked();
    appendGhostLocked();
    const CommitLayerUpdate update = buildLocked(std::move(reason));
    deliver(lock, &update);
    return update;
}

void PunctuationCommitLayer::appendGhostLocked() {
    if (ghostText_.empty()) return;
    // A blank goes in only between two parts that need one: "Hi" and "yes" become "Hi yes", while
    // a committed "Hi. " gets no second blank.
    if (!committedText_.empty() && !commitLayerEndsWithWhiteSpace(committedText_)) committedText_ += ' ';
    committedText_ += ghostText_;
    ghostText_.clear();
}

CommitLayerUpdate PunctuationCommitLayer::buildLocked(std::optional<CommitReason> reason) const {
    return CommitLayerUpdate{committedText_, ghostText_, committedText_ + ghostText_, std::move(reason),
                             std::chrono::system_clock::now()};
}

void PunctuationCommitLayer::cancelDebounceLocked() {
    if (debounceTask_.joinable()) {
        debounceTask_.request_stop();
        // The thread is set aside, not joined, because the caller holds the mutex and the thread
        // may be waiting for it. Joining here could deadlock; deliver joins it after unlocking.
        cancelledTasks_.push_back(std::move(debounceTask_));
    }
    debounceGeneration_ += 1;  // unsigned: wraps
}

void PunctuationCommitLayer::scheduleDebounceLocked() {
    cancelDebounceLocked();
    if (!commitOnTimeout_ || !commitLayerDelay(debounceTimeout_)) return;
    // Read after the cancel above has raised the counter; an earlier number would never match, and
    // the timeout would commit nothing.
    const std::uint64_t generation = debounceGeneration_;
    debounceTask_ = std::jthread([this, generation](std::stop_token stop) { runDebounce(std::move(stop), generation); });
}

void PunctuationCommitLayer::runDebounce(std::stop_token stop, std::uint64_t generation) {
    // The delay can be dereferenced because scheduleDebounceLocked starts no thread unless it has
    // a value.
    if (!sleeper_->sleepFor(*commitLayerDelay(debounceTimeout_), stop)) return;
    std::unique_lock lock(mutex_);
    // A newer operation may have run after the sleep ended: the generation decides.
    if (stop.stop_requested() || generation != debounceGeneration_ || ghostText_.empty()) return;
    appendGhostLocked();
    const CommitLayerUpdate update = buildLocked(CommitReason::debounceTimeout());
    // Copied under the lock and called without it, so the callback may call back into the layer or
    // replace itself.
    UpdateCallback callback = updateCallback_;
    lock.unlock();
    if (callback) callback(update);
}

// Expects the lock held and returns with it released. It can block until a quiet-period callback
// already running on a cancelled thread has returned.
void PunctuationCommitLayer::deliver(std::unique_lock<std::mutex>& lock, const CommitLayerUpdate* update) {
    UpdateCallback callback = update ? updateCallback_ : UpdateCallback{};
    std::vector<std::jthread> finished = std::move(cancelledTasks_);
    cancelledTasks_.clear();
    lock.unlock();
    if (callback) callback(*update);
    for (std::jthread& task : finished) {
        // A quiet-period callback that calls back into the layer cancels its own task.
        if (task.get_id() == std::this_thread::get_id()) {
            task.detach();
        } else {
            task.join();
        }
    }
}

}  // namespace ombrisonic
