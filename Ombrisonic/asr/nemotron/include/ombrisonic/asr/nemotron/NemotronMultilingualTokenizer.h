#pragma once
// Token ids of the multilingual Nemotron model to text, with the language-tag
// tokens ("<en>" and the like) taken out and the first one reported. Which ids
// are tags comes from the model set's metadata, not from the piece text.
// Immutable after construction: share it and read it from any thread.

#include "ombrisonic/asr/streaming/Tokenizer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace ombrisonic {

struct NemotronMultilingualDecoded {
    std::string text;
    // The first tag's code; absent when no tag with a piece was seen.
    std::optional<std::string> detectedLanguage;
};

class NemotronMultilingualTokenizer {
public:
    // The errors of Tokenizer's constructor pass through.
    NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath, std::set<std::int64_t> langTagTokenIds);
    NemotronMultilingualTokenizer(Tokenizer base, std::set<std::int64_t> langTagTokenIds);

    // Tags dropped, pieces joined, U+2581 to a blank, trimmed, runs of blanks collapsed.
    NemotronMultilingualDecoded decode(std::span<const std::int64_t> ids) const;
    // The piece exactly as stored (word marker included).
    std::optional<std::string> rawToken(std::int64_t id) const { return base_.piece(id); }
    // The tag id whose piece is exactly "<" + code + ">"; no case folding.
    std::optional<std::int64_t> langTagTokenId(const std::string& languageCode) const;

    const Tokenizer& base() const { return base_; }
    const std::set<std::int64_t>& langTagTokenIds() const { return langTagTokenIds_; }

private:
    Tokenizer base_;
    std::set<std::int64_t> langTagTokenIds_;
};

// The inner text of "<xx>"; any other piece (a lone "<" too) unchanged.
std::string stripAngleBrackets(const std::string& piece);

}  // namespace ombrisonic
