/*
 * Collects the tokens a decoder emits, turning frame positions into timings and keeping the first
 * language tag seen. Every token is stored and shown to the bias, but tags get no timing, so the
 * two lists can differ in length.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualEmission.h"

namespace ombrisonic {

std::optional<std::string> nemotronLanguageTagText(std::int64_t tokenId, const NemotronMultilingualTokenizer& tokenizer) {
    const std::int64_t ids[] = {tokenId};
    const NemotronMultilingualDecoded decoded = tokenizer.decode(ids);
    if (decoded.detectedLanguage) return "<" + *decoded.detectedLanguage + ">";
    if (!decoded.text.empty()) return decoded.text;
    return std::nullopt;
}

void NemotronMultilingualEmission::record(std::int64_t tokenId, std::int64_t frame, std::int64_t frameBase,
                                          const NemotronMultilingualTokenizer& tokenizer, NemotronVocabularyBias* bias) {
    tokenIds.push_back(tokenId);
    if (bias) bias->observeToken(tokenId);
    if (tokenizer.langTagTokenIds().contains(tokenId)) {
        if (!firstDetectedLanguage) {
            // A tag that yields no text leaves the field unset, so a later tag can still fill it.
            if (const auto text = nemotronLanguageTagText(tokenId, tokenizer)) {
                firstDetectedLanguage = stripAngleBrackets(*text);
            }
        }
        return;
    }
    // Frame 3 with a base of 14 starts at 17 times secondsPerFrame and lasts one frame.
    const double start = static_cast<double>(frame + frameBase) * secondsPerFrame;
    timings.push_back(TokenTiming{.token = tokenizer.rawToken(tokenId).value_or(""),
                                  .tokenId = tokenId,
                                  .startTime = start,
                                  .endTime = start + secondsPerFrame,
                                  .confidence = 1.0f});
}

void NemotronMultilingualEmission::reset() {
    tokenIds.clear();
    timings.clear();
    firstDetectedLanguage.reset();
}

}  // namespace ombrisonic
