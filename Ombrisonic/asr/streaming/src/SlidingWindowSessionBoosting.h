#pragma once
// The sliding-window recognizer's own boosting: a VocabularyBoostingSession
// behind SlidingWindowVocabularyBoosting.

#include "ombrisonic/asr/streaming/SlidingWindowVocabularyBoosting.h"
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"

#include <cstdint>
#include <memory>

namespace ombrisonic {

// termCount counts the vocabulary's terms as given, before those without CTC ids are dropped.
std::shared_ptr<SlidingWindowVocabularyBoosting> makeSessionBoosting(VocabularyBoostingSession session,
                                                                     std::int64_t termCount);

}  // namespace ombrisonic
