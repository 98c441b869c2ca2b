/*
 * Tests how streaming text is split into committed text and a ghost tail, and when the tail gets
 * committed: at a punctuation mark, after a quiet period, on request or at the end of an
 * utterance. The QuietPeriod fixture gives the layer a manual sleeper, so time passes only when a
 * test advances it, and routes its updates into an UpdateLog. Tests of the quiet period first wait
 * until the layer sleeps, then advance the clock, then wait for the update.
 */
#include "ombrisonic/asr/streaming/PunctuationCommitLayer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using namespace std::chrono_literals;

const std::set<std::string> kMarks{".", "?", "!"};

// Collects the updates the layer sends and lets a test wait for one (the
// guard only stops a broken test from hanging).
class UpdateLog {
public:
    PunctuationCommitLayer::UpdateCallback callback() {
        // Captures the log by pointer, so the log must outlive every layer that holds this
        // callback. The lock is needed because an update can arrive while the test thread is
        // reading.
        return [this](const CommitLayerUpdate& update) {
            std::lock_guard lock(mutex_);
            updates_.push_back(update);
            changed_.notify_all();
        };
    }
    // Counts all updates since the log was made, not just new ones. The predicate is checked
    // before waiting, so an update that came earlier isn't missed; false means the ten seconds ran
    // out.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return updates_.size() >= count; });
    }
    // Returns a copy made under the lock, which the caller can index while further updates arrive.
    std::vector<CommitLayerUpdate> updates() {
        std::lock_guard lock(mutex_);
        return updates_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CommitLayerUpdate> updates_;
};

// A layer on a manual clock whose updates land in log_.
class QuietPeriod : public ::testing::Test {
protected:
    PunctuationCommitLayer& make(double timeout, bool commitOnTimeout = true) {
        // Replacing layer_ destroys an earlier layer. The callback is set before any text is
        // processed, so the first partial text is already logged as update 0.
        layer_ = std::make_unique<PunctuationCommitLayer>(timeout, kMarks, commitOnTimeout, sleeper_);
        layer_->setUpdateCallback(log_.callback());
        return *layer_;
    }

    std::shared_ptr<platform::ManualSleeper> sleeper_ = std::make_shared<platform::ManualSleeper>();
    UpdateLog log_;
    std::unique_ptr<PunctuationCommitLayer> layer_;  // last: goes before the log it reports to
};

// One input text with the split expected from it. total can differ from text, because the layer
// may add a blank after a mark; reason is empty when nothing was committed.
struct PartialCase {
    const char* name;
    std::string text, committed, ghost, total;
    std::optional<CommitReason> reason;
};

class PartialText : public QuietPeriod, public ::testing::WithParamInterface<PartialCase> {};

TEST_P(PartialText, SplitsAtTheLastMark) {
    const PartialCase& c = GetParam();
    const CommitLayerUpdate update = make(1.0).processPartialText(c.text);
    EXPECT_EQ(update.committedText, c.committed);
    EXPECT_EQ(update.ghostText, c.ghost);
    EXPECT_EQ(update.totalText, c.total);
    EXPECT_EQ(update.lastCommitReason, c.reason);
    // The clock is not advanced here, so the quiet period can't add a second update. The assertion
    // also guards the index below.
    ASSERT_EQ(log_.updates().size(), 1u);
    EXPECT_EQ(log_.updates()[0].totalText, c.total);
}

// White space after the last mark belongs to the committed part and is kept as it is; where there
// is none, one blank is added. So "3.5" splits into "3. " and "5" with the total "3. 5", while "a.
// b" keeps both its blanks.
INSTANTIATE_TEST_SUITE_P(Table, PartialText, ::testing::Values(
    PartialCase{"markThenTail", "Hello world. How are", "Hello world. ", "How are", "Hello world. How are",
                CommitReason::punctuation(".")},
    PartialCase{"markAtEnd", "Done.", "Done. ", "", "Done. ", CommitReason::punctuation(".")},
    PartialCase{"twoBlanksKept", "a.  b", "a.  ", "b", "a.  b", CommitReason::punctuation(".")},
    PartialCase{"lastOfSeveral", "Wait! Really? Yes", "Wait! Really? ", "Yes", "Wait! Really? Yes",
                CommitReason::punctuation("?")},
    PartialCase{"noBlankAfterMark", "3.5", "3. ", "5", "3. 5", CommitReason::punctuation(".")},
    PartialCase{"lineBreakIsWhiteSpace", "ok.\nnext", "ok.\n", "next", "ok.\nnext", CommitReason::punctuation(".")},
    PartialCase{"noMarks", "no marks", "", "no marks", "no marks", std::nullopt},
    PartialCase{"empty", "", "", "", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PunctuationCommitLayer, MarksAreWholeCharacters) {
    // A full stop followed by a combining mark is another character, not the mark.
    PunctuationCommitLayer layer(1.0, {".", "\xE3\x80\x82"}, false);
    EXPECT_EQ(layer.processPartialText("a.\xCC\x81 b").ghostText, "a.\xCC\x81 b");
    // This text replaces the earlier ghost text instead of extending it: nothing of the first
    // input shows up in the committed part.
    const auto update = layer.processPartialText("\xE6\x98\xAF\xE3\x80\x82\xE5\xA5\xBD");
    EXPECT_EQ(update.committedText, "\xE6\x98\xAF\xE3\x80\x82 ");
    EXPECT_EQ(update.lastCommitReason, CommitReason::punctuation("\xE3\x80\x82"));
}

TEST_F(QuietPeriod, QuietPeriodCommitsTheGhostText) {
    PunctuationCommitLayer& layer = make(0.75);

    layer.processPartialText("no marks");
    // Without this wait the clock could move before the layer's sleep has begun, and the 750 ms
    // would then not count towards it.
    ASSERT_TRUE(sleeper_->waitForSleeping(1, 10s));
    EXPECT_EQ(sleeper_->requests().back(), std::chrono::duration_cast<platform::Sleeper::Clock::duration>(750ms));
    sleeper_->advance(750ms);
    ASSERT_TRUE(log_.waitFor(2));
    const auto timedOut = log_.updates()[1];
    EXPECT_EQ(timedOut.committedText, "no marks");
    EXPECT_EQ(timedOut.ghostText, "");
    EXPECT_EQ(timedOut.totalText, "no marks");
    EXPECT_EQ(timedOut.lastCommitReason, CommitReason::debounceTimeout());

    const auto next = layer.processPartialText("next");
    EXPECT_EQ(next.ghostText, "next");
    // A plain total sets the ghost text straight after the committed text, without a blank; the
    // commit in processEOU below puts one between them.
    EXPECT_EQ(next.totalText, "no marksnext");
    const auto end = layer.processEOU();
    EXPECT_EQ(end.committedText, "no marks next");
    EXPECT_EQ(end.ghostText, "");
    EXPECT_EQ(end.totalText, "no marks next");
    EXPECT_EQ(end.lastCommitReason, CommitReason::endOfUtterance());
}

// On the manual clock the first text would commit at 1000 ms. The second arrives at 500 ms and
// moves the deadline to 1500 ms, so the advance to 1000 ms must leave just the two partial
// updates.
TEST_F(QuietPeriod, OnlyTheLatestQuietPeriodCommits) {
    PunctuationCommitLayer& layer = make(1.0);
    layer.processPartialText("first");
    ASSERT_TRUE(sleeper_->waitForSleeping(1, 10s));
    sleeper_->advance(500ms);
    layer.processPartialText("second");  // joins the first task before returning
    ASSERT_TRUE(sleeper_->waitForSleeping(1, 10s));
    sleeper_->advance(500ms);  // the first deadline, had it lived
    EXPECT_EQ(log_.updates().size(), 2u);
    sleeper_->advance(500ms);
    ASSERT_TRUE(log_.waitFor(3));
    EXPECT_EQ(log_.updates()[2].committedText, "second");
    EXPECT_EQ(log_.updates()[2].lastCommitReason, CommitReason::debounceTimeout());
}

TEST(PunctuationCommitLayer, NoQuietPeriodCommitWhenOffOrUnsleepable) {
    for (const double timeout : {1.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), 1e300}) {
        // 1.0 is a usable timeout, so that case tests the switch turned off. The other values run
        // with it on and must not lead to a sleep, since none of them is a duration one can wait
        // for.
        const bool commitOnTimeout = timeout != 1.0;
        auto sleeper = std::make_shared<platform::ManualSleeper>();
        PunctuationCommitLayer layer(timeout, kMarks, commitOnTimeout, sleeper);
        EXPECT_EQ(layer.processPartialText("stays ghost").ghostText, "stays ghost");
        EXPECT_TRUE(sleeper->requests().empty()) << timeout;
        EXPECT_EQ(layer.manualCommit().committedText, "stays ghost");
    }
}

TEST(PunctuationCommitLayer, CommitsOnRequestAndAtTheEnd) {
    PunctuationCommitLayer layer(1.0, kMarks, false);
    const auto empty = layer.processEOU();
    EXPECT_EQ(empty.committedText, "");
    EXPECT_EQ(empty.lastCommitReason, CommitReason::endOfUtterance());

    layer.processPartialText("One. two");
    const auto manual = layer.manualCommit();
    // The committed "One. " already ends in a blank, so none is added before "two". Further down
    // "three" does get one, as "One. two" ends in a letter.
    EXPECT_EQ(manual.committedText, "One. two");
    EXPECT_EQ(manual.totalText, "One. two");
    EXPECT_EQ(manual.lastCommitReason, CommitReason::manualCommit());

    layer.processPartialText("three");
    EXPECT_EQ(layer.processEOU().committedText, "One. two three");
    // With no ghost text left, a second end of utterance keeps the committed text unchanged but
    // still reports its reason.
    const auto again = layer.processEOU();
    EXPECT_EQ(again.committedText, "One. two three");
    EXPECT_EQ(again.lastCommitReason, CommitReason::endOfUtterance());
}

TEST_F(QuietPeriod, ResetReportsThreeEmptyTexts) {
    PunctuationCommitLayer& layer = make(1.0);
    layer.processPartialText("Kept. pending");
    layer.processPartialText("pending");
    ASSERT_TRUE(sleeper_->waitForSleeping(1, 10s));
    layer.reset();
    // Goes well past the one second deadline: a quiet period that survived the reset would add a
    // fourth update.
    sleeper_->advance(2s);
    const auto updates = log_.updates();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].committedText, "");
    EXPECT_EQ(updates[2].ghostText, "");
    EXPECT_EQ(updates[2].totalText, "");
    EXPECT_FALSE(updates[2].lastCommitReason.has_value());
    EXPECT_EQ(layer.processPartialText("new").totalText, "new");
}

TEST_F(QuietPeriod, DestroyingTheLayerEndsAPendingQuietPeriod) {
    make(1.0).processPartialText("pending");
    ASSERT_TRUE(sleeper_->waitForSleeping(1, 10s));
    // This is the reset of the unique_ptr, which destroys the layer; it is not the layer's own
    // reset, which would send an update.
    layer_.reset();
    sleeper_->advance(2s);
    EXPECT_EQ(log_.updates().size(), 1u);
}

}  // namespace
}  // namespace ombrisonic
