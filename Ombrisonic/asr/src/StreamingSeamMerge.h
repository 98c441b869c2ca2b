#pragma once
// Where a streaming window splits the stream's previous tokens, and how the
// window's tokens are merged with them. Pure functions of their arguments.

#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace ombrisonic::detail {

struct SeamPlan {
    // Previous tokens without timestamps: the decoder state is carried on.
    bool continuing = false;
    // First previous token the window decodes again.
    std::optional<std::int64_t> splitIndex;
    // Window frame before which the decoder withholds tokens.
    std::optional<int> emissionStart;
};

struct SeamContext {
    std::span<const int> previousTokens;
    const std::optional<std::vector<int>>* previousTimestamps = nullptr;  // recording frames
    int windowFrameOffset = 0;
    std::int64_t stableTokenCount = 0;
    std::int64_t lastWindowTokenStart = 0;
    bool japanese = false;
    const AsrVocabulary* vocabulary = nullptr;
    const std::set<int>* punctuationTokenIds = nullptr;
    std::int64_t boundarySearchFrames = 20;
};

// The window's decode as the merge reads it; timestamps are window frames.
struct SeamWindow {
    std::vector<int> tokens;
    std::vector<int> timestamps;
    std::vector<float> confidences;
    std::vector<int> suppressedTokens;
    std::vector<int> suppressedTimestamps;
};

struct SeamMergeResult {
    std::vector<int> tokens;
    std::vector<int> timestamps;  // window frames
    std::vector<float> confidences;
    std::int64_t droppedPreviousCount = 0;
};

SeamPlan planSeam(const SeamContext& context);

SeamMergeResult mergeSeam(const SeamContext& context, const SeamPlan& plan, SeamWindow window,
                          const AppLogger& logger);

}  // namespace ombrisonic::detail
