/*
 * Cuts text into chunks sized by token count. The prepared prompt is encoded once, its ids are
 * split into sentences after punctuation tokens, and the decoded sentences are packed greedily in
 * order. chunk normalizes first; splitIntoBestSentences does not, so its caller passes text that
 * is already normalized.
 */
#include "ombrisonic/tts/frontend/TreskoTextChunker.h"

#include "FrontendText.h"
#include "TreskoOutput.h"
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include <unordered_set>

namespace ombrisonic::TreskoTextChunker {
namespace {

std::string trimmedUnicodeWhitespace(const std::string& text) {
    const auto scalars = detail::scalarsOf(text);
    std::size_t start = 0;
    std::size_t end = scalars.size();
    while (start < end && detail::isTreskoWhitespace(scalars[start])) ++start;
    while (end > start && detail::isTreskoWhitespace(scalars[end - 1])) --end;
    // Text that is all whitespace leaves start equal to end and gives an empty string.
    return detail::utf8Of(std::u32string_view(scalars).substr(start, end - start));
}

}  // namespace

std::vector<std::string> chunk(std::string_view text, TreskoChunkTokenizer& tokenizer, int maxTokens) {
    return splitIntoBestSentences(TreskoTextNormalizer::normalize(text), tokenizer, maxTokens);
}

std::vector<std::string> splitIntoBestSentences(std::string_view text, TreskoChunkTokenizer& tokenizer, int maxTokens) {
    const auto prompt = trimmedUnicodeWhitespace(TreskoTextNormalizer::prepareTextPrompt(text).text);
    const auto ids = tokenizer.encode(prompt);
    const auto markList = tokenizer.encode(".!...?");
    // Any id the tokenizer gives for the mark string ends a sentence, whatever it decodes to.
    const std::unordered_set<int> marks(markList.begin(), markList.end());

    std::vector<std::size_t> boundaries{0};
    for (std::size_t j = 1; j < ids.size(); ++j) {
        // The cut falls on the first non-mark after a mark, so a run of marks stays with the
        // sentence it closes.
        if (!marks.contains(ids[j]) && marks.contains(ids[j - 1])) boundaries.push_back(j);
    }
    boundaries.push_back(ids.size());

    std::vector<std::string> chunks;
    std::string current;
    long running = 0;
    for (std::size_t b = 0; b + 1 < boundaries.size(); ++b) {
        const std::vector<int> slice(ids.begin() + static_cast<long>(boundaries[b]),
                                     ids.begin() + static_cast<long>(boundaries[b + 1]));
        const auto count = static_cast<long>(slice.size());
        auto sentence = tokenizer.decode(slice);
        if (current.empty()) {
            current = std::move(sentence);
            running = count;
        } else if (running + count > maxTokens) {
            chunks.push_back(trimmedUnicodeWhitespace(current));
            current = std::move(sentence);
            running = count;
        } else {
            current += " " + sentence;
            running += count;
        }
    }
    if (!current.empty()) chunks.push_back(trimmedUnicodeWhitespace(current));
    return chunks;
}

}  // namespace ombrisonic::TreskoTextChunker
