#pragma once
// Groups vocabulary pieces into words. Pure function, thread-safe.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/WordTiming.h"

#include <span>
#include <vector>

namespace ombrisonic {

// A piece starting with U+2581 or a space starts a new word; other pieces extend the
// current one. Empty, "<blank>" and "<pad>" pieces are skipped; words are trimmed of
// spaces and tabs and dropped when nothing is left.
std::vector<WordTiming> buildWordTimings(std::span<const TokenTiming> tokenTimings);

}  // namespace ombrisonic
