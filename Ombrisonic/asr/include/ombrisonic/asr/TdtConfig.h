#pragma once
// Tuning of the greedy TDT decoder. Plain value, stored as given (no clamping).

#include <cstdint>
#include <vector>

namespace ombrisonic {

struct TdtConfig {
    bool includeTokenDuration = true;
    // Emissions allowed at one encoder frame before a forced advance; also the number of flush steps.
    std::int64_t maxSymbolsPerStep = 10;
    // Frames to advance for each duration bin index returned by the joint network.
    std::vector<std::int64_t> durationBins{0, 1, 2, 3, 4};
    std::int64_t blankId = 8192;
    // Right-hand start limit of the common-run search when merging window seams.
    std::int64_t boundarySearchFrames = 20;
    std::int64_t maxTokensPerChunk = 150;
    // Consecutive blanks that end the flush phase.
    std::int64_t consecutiveBlankLimit = 5;

    // Shared value holding the defaults above, built once.
    static const TdtConfig& defaultConfig();

    bool operator==(const TdtConfig&) const = default;
};

}  // namespace ombrisonic
