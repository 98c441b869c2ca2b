/*
 * Keeps the fixed facts about languages, transcript modes and models, and derives prompts and
 * encoder frame counts from them. Language facts come from one table indexed by enum value, while
 * model facts are chosen by switches or by testing for transcribeMarch2026, which differs from the
 * other two models in prompt, penalties and frame formula. Lookups from a raw string or a decoder
 * layout run the forward mapping over every enumerator and compare, so the two directions cannot
 * drift apart. Nothing here holds mutable state.
 */
#include "ombrisonic/asr/cohere/CohereAsrConfig.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {
namespace CohereAsrConfig {
namespace {

struct CohereLanguageRow {
    std::string_view raw;
    int64_t token;
    std::string_view name;
};

// A row's position is its Language value, because the lookup indexes by the cast enum. Rows and
// enumerators must keep the same order, or a language silently gets another one's token and name.
constexpr std::array<CohereLanguageRow, 14> kCohereLanguages{{
    {"en", 62, "English"},  {"fr", 69, "French"},     {"de", 76, "German"},   {"es", 169, "Spanish"},
    {"it", 97, "Italian"},  {"pt", 149, "Portuguese"}, {"nl", 60, "Dutch"},   {"pl", 148, "Polish"},
    {"el", 77, "Greek"},    {"ar", 28, "Arabic"},     {"ja", 98, "Japanese"}, {"zh", 50, "Chinese"},
    {"vi", 194, "Vietnamese"}, {"ko", 110, "Korean"},
}};

const CohereLanguageRow& cohereLanguageRow(Language language) {
    return kCohereLanguages[static_cast<size_t>(language)];
}

// Compared as doubles first so that a degenerate ratio never reaches an integer cast.
int64_t clampValidFrames(double c, int64_t encoderSeqLen) {
    // NaN needs its own test because it fails every ordered comparison, so neither bound would
    // catch it. It arises from 0/0, when the feature length and mel frame count are both zero.
    if (std::isnan(c) || c < 1.0) return 1;
    // This branch also absorbs +infinity. The inner max keeps the result at 1 even when
    // encoderSeqLen is 0.
    if (c >= static_cast<double>(encoderSeqLen)) return std::max<int64_t>(1, encoderSeqLen);
    return static_cast<int64_t>(c);
}

}  // namespace

std::string_view rawValue(TranscriptMode mode) { return mode == TranscriptMode::verbatim ? "verbatim" : "clean"; }

std::optional<TranscriptMode> transcriptModeFromRawValue(std::string_view raw) {
    for (auto mode : allTranscriptModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

// Relies on the mode tokens being consecutive, in enum order, starting at the verbatim token.
int64_t tokenId(TranscriptMode mode) { return SpecialTokens::verbatim + static_cast<int64_t>(mode); }

std::string_view rawValue(Language language) { return cohereLanguageRow(language).raw; }

std::optional<Language> languageFromRawValue(std::string_view raw) {
    for (auto language : allLanguages)
        if (rawValue(language) == raw) return language;
    return std::nullopt;
}

int64_t tokenId(Language language) { return cohereLanguageRow(language).token; }
std::string_view englishName(Language language) { return cohereLanguageRow(language).name; }
bool writesWithoutSpaces(Language language) { return language == Language::japanese || language == Language::chinese; }

// Ten-token prompt used for transcribeMarch2026. The language token is deliberately present twice
// in a row.
std::vector<int64_t> promptSequence(Language language) {
    using namespace SpecialTokens;
    const int64_t lang = tokenId(language);
    return {wordBoundary, startOfContext, startToken, emoUndefined, lang, lang, pnc, noitn, notimestamp, nodiarize};
}

std::string_view rawValue(Model model) {
    switch (model) {
    case Model::transcribeMarch2026: return "03-2026";
    case Model::transcribe2Nano: return "2.0-nano";
    case Model::transcribe2: return "2.0";
    }
    return "";
}

std::optional<Model> modelFromRawValue(std::string_view raw) {
    for (auto model : allModels)
        if (rawValue(model) == raw) return model;
    return std::nullopt;
}

Repo repo(Model model) {
    switch (model) {
    case Model::transcribeMarch2026: return Repo::cohereTranscribeCoreml;
    case Model::transcribe2Nano: return Repo::cohereTranscribe2NanoCoreml;
    case Model::transcribe2: return Repo::cohereTranscribe2Coreml;
    }
    return Repo::cohereTranscribe2Coreml;
}

// Must agree with promptSequence, which throws for transcribeMarch2026 when no language is given.
bool detectsLanguage(Model model) { return model != Model::transcribeMarch2026; }
bool supportsTranscriptModes(Model model) { return model != Model::transcribeMarch2026; }
bool supportsWordTimestamps(Model model) { return model != Model::transcribeMarch2026; }

CohereDecoderVariant defaultDecoderVariant(Model model) {
    return model == Model::transcribeMarch2026 ? CohereDecoderVariant::v3 : CohereDecoderVariant::v4;
}

// Layer count, then KV head count. The three pairs have to stay distinct, since matching
// identifies a model by this pair alone.
DecoderLayout decoderLayout(Model model) {
    switch (model) {
    case Model::transcribeMarch2026: return {8, 8};
    case Model::transcribe2Nano: return {4, 4};
    case Model::transcribe2: return {8, 4};
    }
    return {};
}

// A penalty of 1.0 together with an n-gram size of 0 lets the decoder loop skip score processing.
float defaultRepetitionPenalty(Model model) { return model == Model::transcribeMarch2026 ? 1.1f : 1.0f; }
int64_t defaultNoRepeatNgram(Model model) { return model == Model::transcribeMarch2026 ? 3 : 0; }

// Both numbers must match exactly: 8 and 4 give transcribe2, while 4 and 8 give nullopt.
std::optional<Model> matching(int64_t decoderLayers, int64_t kvHeads) {
    const DecoderLayout wanted{decoderLayers, kvHeads};
    for (auto model : allModels)
        if (decoderLayout(model) == wanted) return model;
    return std::nullopt;
}

std::vector<int64_t> promptSequence(Model model, std::optional<Language> language, TranscriptMode mode) {
    using namespace SpecialTokens;
    if (model == Model::transcribeMarch2026) {
        if (!language)
            throw CohereAsrError::invalidInput(
                "Cohere Transcribe 03-2026 does not support language detection; pass a language.");
        return promptSequence(*language);
    }
    // The language comes last here, and a missing one becomes the unknownLanguage token instead of
    // an error.
    return {wordBoundary, startOfContext, startToken, pnc, tokenId(mode), language ? tokenId(*language) : unknownLanguage};
}

int64_t encoderValidFrames(Model model, int64_t featureLength, int64_t encoderSeqLen) {
    if (model == Model::transcribeMarch2026)
        return clampValidFrames(std::ceil(static_cast<double>(featureLength) * 438.0 / 3500.0), encoderSeqLen);
    // Integer form of ceil(featureLength / 8) for positive lengths. 1000 frames give 999 / 8 + 1 =
    // 125, whereas the ratio above gives ceil(125.14) = 126, so the two formulas are not
    // interchangeable. A length of 0 yields 1, as -1 / 8 truncates to 0.
    const int64_t c = (featureLength - 1) / 8 + 1;
    return std::max<int64_t>(1, std::min(encoderSeqLen, c));
}

// Takes the ratio from the caller's own mel and encoder frame counts instead of a per-model
// formula.
int64_t encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames, int64_t encoderFrames) {
    return clampValidFrames(
        std::ceil(static_cast<double>(featureLength) * static_cast<double>(encoderFrames) / static_cast<double>(melFrames)),
        encoderSeqLen);
}

}  // namespace CohereAsrConfig

std::string_view toString(CohereDecoderVariant variant) {
    switch (variant) {
    case CohereDecoderVariant::v4: return "v4";
    case CohereDecoderVariant::v3: return "v3";
    case CohereDecoderVariant::v2: return "v2";
    case CohereDecoderVariant::v1: return "v1";
    }
    return "";
}

}  // namespace ombrisonic
