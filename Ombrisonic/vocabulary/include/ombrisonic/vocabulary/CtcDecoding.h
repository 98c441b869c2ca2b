#pragma once
// Text from CTC model output without a language model: greedy decoding and
// rendering of SentencePiece token ids. Pure functions; they never fail.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic {

// Token id to SentencePiece piece ("▁" starts a word).
using CtcVocabulary = std::unordered_map<std::int64_t, std::string>;
// T frames of natural-log probabilities, one value per token id.
using CtcLogProbs = std::vector<std::vector<float>>;

// Pieces of the known ids concatenated, "▁" turned into spaces, outer spaces and tabs trimmed.
std::string decodeCtcTokenIds(const std::vector<std::int64_t>& ids, const CtcVocabulary& vocabulary);

// Best token per frame, blanks and repeats removed. Frames without values are skipped.
std::string ctcGreedyDecode(const CtcLogProbs& logProbs, const CtcVocabulary& vocabulary, std::int64_t blankId);

// The same over the first batch item of a contiguous float32 [batch, T, V] array.
std::string ctcGreedyDecode(const platform::ml::MultiArray& logProbs, const CtcVocabulary& vocabulary,
                            std::int64_t blankId);

// The first batch item of a contiguous float32 [batch, T, V] array as T rows of V values.
CtcLogProbs ctcFramesFromArray(const platform::ml::MultiArray& logProbs);

}  // namespace ombrisonic
