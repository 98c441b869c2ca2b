// The sliding-window recognizer's boosting over a VocabularyBoostingSession.

#include "SlidingWindowSessionBoosting.h"

#include <utility>

namespace ombrisonic {

namespace {

// Adapter that owns one session and passes each rescore call straight to it. Both fields are const
// and set once in the constructor, so the class can't be reassigned, and only const methods of the
// session can be called from here.
class SlidingWindowSessionBoosting final : public SlidingWindowVocabularyBoosting {
public:
    SlidingWindowSessionBoosting(VocabularyBoostingSession session, std::int64_t termCount)
        : session_(std::move(session)), termCount_(termCount) {}

    std::int64_t termCount() const override { return termCount_; }

    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text,
                                                             const std::vector<TokenTiming>& tokenTimings,
                                                             std::span<const float> samples) override {
        return session_.rescore(text, tokenTimings, samples);
    }

private:
    const VocabularyBoostingSession session_;  // immutable: safe from any thread
    const std::int64_t termCount_;
};

}  // namespace

std::shared_ptr<SlidingWindowVocabularyBoosting> makeSessionBoosting(VocabularyBoostingSession session,
                                                                     std::int64_t termCount) {
    // The class has internal linkage, so code outside gets one only through this factory and sees
    // just the interface. The session arrives by value and is moved on into the object, which then
    // owns it.
    return std::make_shared<SlidingWindowSessionBoosting>(std::move(session), termCount);
}

}  // namespace ombrisonic
