/*
 * Turns text into CTC token ids by wrapping a BPE tokenizer loaded from a model folder. Failures
 * to find the folder, find the tokenizer file or parse it surface as distinct CtcTokenizerError
 * values.
 */
#include "ombrisonic/vocabulary/CtcTokenizer.h"

#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/Repo.h"

namespace ombrisonic {

std::filesystem::path CtcTokenizer::defaultModelDirectory() {
    // Always the 110M model's folder; callers holding a model set pass its folder.
    try {
        return MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetCtc110m);
    } catch (const std::runtime_error&) {
        throw CtcTokenizerError::applicationSupportNotFound();
    }
}

CtcTokenizer CtcTokenizer::load() { return load(defaultModelDirectory()); }

CtcTokenizer CtcTokenizer::load(const std::filesystem::path& folder) {
    // Checked outside the try block, so a missing file keeps its own error instead of being
    // wrapped as an initialization failure.
    if (!std::filesystem::exists(folder / "tokenizer.json")) throw CtcTokenizerError::tokenizerNotFound(folder);
    try {
        return CtcTokenizer(BpeTokenizer::load(folder));
    } catch (const std::exception& error) {
        throw CtcTokenizerError::initializationFailed(error);
    }
}

std::vector<std::int64_t> CtcTokenizer::encode(const std::string& text) const {
    return bpeTokenizer_.encode(text, true, true);
}

std::vector<std::int64_t> CtcTokenizer::encodeWithoutBoundary(const std::string& text) const {
    return bpeTokenizer_.encode(text, true, false);
}

// Gives the encoding with a boundary first, then the one without. When both are equal a single
// entry is returned, so callers do not process the same ids twice.
std::vector<std::vector<std::int64_t>> CtcTokenizer::encodeVariants(const std::string& text) const {
    auto withBoundary = encode(text);
    auto without = encodeWithoutBoundary(text);
    if (withBoundary == without) return {std::move(withBoundary)};
    return {std::move(withBoundary), std::move(without)};
}

}  // namespace ombrisonic
