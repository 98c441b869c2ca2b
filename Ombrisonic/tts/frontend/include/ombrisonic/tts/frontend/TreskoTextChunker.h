#pragma once
// Cuts a long text for a Tresko synthesis model into chunks of whole
// sentences whose token counts add up to at most a budget. Stateless; the
// tokenizer is called on the caller's thread.

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

// What callers supply: their model's tokenizer. Either call may throw; the
// error reaches the chunker's caller unchanged.
class TreskoChunkTokenizer {
public:
    virtual ~TreskoChunkTokenizer() = default;
    virtual std::vector<int> encode(const std::string& text) = 0;
    virtual std::string decode(const std::vector<int>& ids) = 0;
};

namespace TreskoTextChunker {

// The package's budget.
inline constexpr int maxTokensPerChunk = 50;

// Normalizes the text (TreskoTextNormalizer) and splits it.
std::vector<std::string> chunk(std::string_view text, TreskoChunkTokenizer& tokenizer, int maxTokens);

// On normalized text: prompt form, sentences cut after the ids of ".!...?",
// packed greedily; a sentence over the budget is a chunk of its own.
std::vector<std::string> splitIntoBestSentences(std::string_view text, TreskoChunkTokenizer& tokenizer, int maxTokens);

}  // namespace TreskoTextChunker
}  // namespace ombrisonic
