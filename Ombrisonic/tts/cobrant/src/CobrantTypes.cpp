/*
 * Maps the two model variants to their names, repositories and channel counts, works out how many
 * phonemes fit a token window, and builds the errors the Cobrant code throws. Each factory pairs a
 * case, which callers branch on, with a finished message that carries the detail. Nothing here
 * holds state, so calls can come in any order.
 */
#include "ombrisonic/tts/cobrant/CobrantTypes.h"

#include <algorithm>

namespace ombrisonic {

std::string CobrantVariants::rawValue(CobrantVariant variant) {
    // Each two-way choice on the variant treats whatever is not micro as nano, so a third variant
    // would have to be added to all of them.
    return variant == CobrantVariant::micro ? "micro" : "nano";
}

std::optional<CobrantVariant> CobrantVariants::fromRawValue(std::string_view raw) {
    if (raw == "micro") return CobrantVariant::micro;
    if (raw == "nano") return CobrantVariant::nano;
    return std::nullopt;
}

Repo CobrantVariants::repo(CobrantVariant variant) {
    return variant == CobrantVariant::micro ? Repo::cobrantMicro : Repo::cobrantNano;
}

int CobrantConstants::interChannels(CobrantVariant variant) { return variant == CobrantVariant::micro ? 192 : 128; }

// Blanks go around every symbol, so n symbols become 2n + 1 tokens and at most (tokenCount - 1) /
// 2 symbols fit: 512 tokens hold 255. Below 3 tokens not even one symbol fits, and 0 says so.
int CobrantConstants::phonemeLimit(int tokenCount, int preferred) {
    if (tokenCount < 3 || preferred <= 0) return 0;
    return std::min((tokenCount - 1) / 2, preferred);
}

CobrantError CobrantError::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "Cobrant model download failed: " + detail};
}

CobrantError CobrantError::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Cobrant model file not found: " + name};
}

CobrantError CobrantError::corruptedModel(const std::string& name, const std::string& underlying) {
    return {Case::corruptedModel, "Cobrant model " + name + " failed to load: " + underlying};
}

CobrantError CobrantError::phonemizationFailed(const std::string& detail) {
    return {Case::phonemizationFailed, "Cobrant phonemization failed: " + detail};
}

CobrantError CobrantError::inputProcessingFailed(const std::string& detail) {
    return {Case::inputProcessingFailed, "Cobrant input processing failed: " + detail};
}

CobrantError CobrantError::durationOverflow(std::int64_t frames, std::int64_t maxFrames) {
    return {Case::durationOverflow, "Predicted duration " + std::to_string(frames) +
                                        " frames exceeds the largest bucket (" + std::to_string(maxFrames) +
                                        "); shorten the input chunk."};
}

CobrantError CobrantError::predictionFailed(const std::string& detail) {
    return {Case::predictionFailed, "Cobrant CoreML prediction failed: " + detail};
}

CobrantError CobrantError::notInitialized() {
    return {Case::notInitialized, "Cobrant backend is not initialized; call initialize() first."};
}

}  // namespace ombrisonic
