#pragma once
// The pure parts of the multilingual engine's blank-span rescue: whether a span
// already holds a lexical token, where a timing sits in the id list (language
// tags have no timing), and which ids a partial transcript may show while a
// rescue could still insert tokens before them.

#include "ombrisonic/asr/TokenTiming.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ombrisonic {

inline constexpr std::int64_t nemotronRescueWindowSamples = 1280;
inline constexpr std::size_t nemotronRescuePreRollLimit = 3840;
inline constexpr std::size_t nemotronRescueSpanLimit = 240000;
inline constexpr double nemotronRescueFrameSeconds = 0.08;

struct NemotronRescueOpenSpan {
    std::int64_t startFrame = 0;
    std::int64_t lastSpeechFrame = 0;
    std::int64_t preRollFrames = 0;
    bool overflowed = false;
};

// A timing with letters or digits starting within [(start - 1), (lastSpeech + 5)] x 80 ms.
bool nemotronSpanHasLexicalTokens(const std::vector<TokenTiming>& timings, std::int64_t startFrame,
                                  std::int64_t lastSpeechFrame);

// Index in `ids` of the id that timing `timingIndex` belongs to (the ids that
// are tags have none); ids.size() when there are not that many untagged ids.
std::size_t nemotronIdPositionOfTiming(const std::vector<std::int64_t>& ids, const std::set<std::int64_t>& tags,
                                       std::size_t timingIndex);

// The ids before the first token that starts after the hold-back frame (the
// open span's start minus its pre-roll, else referenceFrame); all of them when
// the span overflowed or already holds a lexical token.
std::vector<std::int64_t> nemotronTokensForPartialPublication(const std::vector<std::int64_t>& ids,
                                                              const std::vector<TokenTiming>& timings,
                                                              const std::set<std::int64_t>& tags,
                                                              const std::optional<NemotronRescueOpenSpan>& openSpan,
                                                              std::int64_t referenceFrame);

}  // namespace ombrisonic
