#pragma once
// What an emitted token leaves behind in a multilingual stream: the id list,
// its timing (language tags get none) and the first language the stream named.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/nemotron/NemotronMultilingualTokenizer.h"
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic {

// The text of a tag token: "<code>" when the tokenizer detects a language, else
// its decoded text; nothing for an id without a piece.
std::optional<std::string> nemotronLanguageTagText(std::int64_t tokenId, const NemotronMultilingualTokenizer& tokenizer);

struct NemotronMultilingualEmission {
    static constexpr double secondsPerFrame = 0.08;

    std::vector<std::int64_t> tokenIds;
    std::vector<TokenTiming> timings;
    std::optional<std::string> firstDetectedLanguage;

    // The bias observes every token, tags included; a timing spans the token's
    // encoder frame, (frame + frameBase) x 80 ms.
    void record(std::int64_t tokenId, std::int64_t frame, std::int64_t frameBase,
                const NemotronMultilingualTokenizer& tokenizer, NemotronVocabularyBias* bias);

    void reset();
};

}  // namespace ombrisonic
