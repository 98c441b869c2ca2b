/*
 * Joins keyword spotting on audio with rescoring of the transcript for one fixed vocabulary.
 * Construction first gives the terms their CTC ids, then sets up the spotter and a rescorer that
 * shares its blank id. In rescore() the spotter turns the audio into log probs and detections; the
 * log probs feed the rescorer, and the detections supply the list of heard terms. A result comes
 * back only if the text changed or a term was heard.
 */
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace ombrisonic {

namespace {

// The tokenizer is looked for next to the loaded models; models without a directory fall back to
// the default cache of their variant.
std::filesystem::path sessionTokenizerFolder(const CtcModels& models) {
    return models.directory() ? *models.directory() : CtcModels::defaultCacheDirectory(models.variant());
}

// Every term with CTC ids: terms lacking them are encoded (the word boundary
// always is, so none is lost) and the tokenizer is loaded only then.
CustomVocabularyContext sessionVocabulary(const CustomVocabularyContext& vocabulary, const CtcModels& models,
                                          const AppLogger& logger) {
    CustomVocabularyContext usable = vocabulary;
    // A list that is present but empty counts as missing, so a single such term causes the
    // tokenizer to load. An empty vocabulary counts as complete: nothing is loaded and only the
    // warning below follows.
    const bool complete = std::all_of(vocabulary.terms().begin(), vocabulary.terms().end(), [](const auto& term) {
        return term.ctcTokenIds() && !term.ctcTokenIds()->empty();
    });
    if (!complete) {
        const auto tokenizer = CtcTokenizer::load(sessionTokenizerFolder(models));
        auto tokenized = CustomVocabularyContext::withCtcTokens(vocabulary, tokenizer);
        logger.info("Tokenized " + std::to_string(tokenized.tokenizedCount) +
                    " vocabulary term(s) with the CTC tokenizer");
        usable = std::move(tokenized.context);
    }
    if (usable.terms().empty())
        logger.warning("Vocabulary boosting configured with no usable terms; rescoring will be a no-op");
    return usable;
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here, and they
// build on each other: vocabulary_ logs through logger_, rescorer_ needs spotter_.blankId() and
// vocabulary_, and vocabSizeConfig_ counts the terms of vocabulary_. Keep the declarations in that
// order.
VocabularyBoostingSession::VocabularyBoostingSession(const CustomVocabularyContext& vocabulary,
                                                     const CtcModels& ctcModels,
                                                     const std::optional<VocabularyRescorer::Config>& config,
                                                     Thresholds thresholds)
    : logger_("VocabBoosting"),
      vocabulary_(sessionVocabulary(vocabulary, ctcModels, logger_)),
      thresholds_(thresholds),
      spotter_(ctcModels, static_cast<std::int64_t>(ctcModels.vocabulary().size())),
      rescorer_(VocabularyRescorer::create(spotter_.blankId(), vocabulary_,
                                           config ? *config : VocabularyRescorer::Config::defaultConfig(),
                                           sessionTokenizerFolder(ctcModels))),
      vocabSizeConfig_(ContextBiasingConstants::rescorerConfig(static_cast<std::int64_t>(vocabulary_.terms().size()))) {}

const VocabularyRescorer::Config& VocabularyBoostingSession::itnDefaultConfig() {
    // Built once, on the first call, and then shared by reference for the life of the process. The
    // environment is read at that moment, so a variable changed later has no effect on this
    // preset.
    static const VocabularyRescorer::Config config = [] {
        namespace cbc = ContextBiasingConstants;
        VocabularyRescorer::Config preset;
        preset.useAdaptiveThresholds = true;
        preset.referenceTokenCount = 3;
        // Where the environment gives no usable value, the pivot is 1, the exponent 2 and the
        // rescue switched on.
        preset.shortTermCbwTaperPivot = cbc::environmentInt("OMBRI_CBW_TAPER_PIVOT").value_or(1);
        preset.shortTermCbwTaperExponent = cbc::environmentFloat("OMBRI_CBW_TAPER_EXP").value_or(2.0f);
        preset.spotterRescueMinSimilarity = 0.3f;
        preset.spotterRescueMultiWordMinSimilarity = 0.5f;
        preset.spotterRescueEnabled = cbc::environmentBool("OMBRI_SPOTTER_RESCUE").value_or(true);
        preset.confidentWordBiasGate = false;
        return preset;
    }();
    return config;
}

VocabularyRescoreParameters VocabularyBoostingSession::rescoreParameters(
    const Thresholds& thresholds, const ContextBiasingConstants::VocabSizeConfig& sizeConfig, float vocabularyFloor) {
    return vocabularyRescoreParameters(thresholds, sizeConfig, vocabularyFloor);
}

bool VocabularyBoostingSession::hasCTCRescoringCandidates(const std::string& text,
                                                          const std::vector<TokenTiming>& tokenTimings) const {
    // Derives the minimum similarity exactly as rescore() does, so that this check and the real
    // run work with the same floor. It needs no audio.
    const auto parameters = rescoreParameters(thresholds_, vocabSizeConfig_, vocabulary_.minSimilarity());
    return rescorer_.hasCTCRescoringCandidates(text, tokenTimings, parameters.minSimilarity);
}

std::optional<VocabularyRescorer::RescoreOutput> VocabularyBoostingSession::rescore(
    const std::string& text, const std::vector<TokenTiming>& tokenTimings, std::span<const float> audioSamples) const {
    if (tokenTimings.empty() || audioSamples.empty()) return std::nullopt;
    SpotKeywordsResult spotted;
    // Covers the spotting alone: a failure there is logged and reported as no result, while an
    // exception from the rescorer further down reaches the caller.
    try {
        spotted = spotter_.spotKeywordsWithLogProbs(audioSamples, vocabulary_);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Vocabulary rescoring failed: ") + error.what());
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }
    const auto parameters = rescoreParameters(thresholds_, vocabSizeConfig_, vocabulary_.minSimilarity());
    auto output = rescorer_.ctcTokenRescore(
        text, tokenTimings,
        {spotted.logProbs, spotted.frameDuration, parameters.cbw, parameters.marginSeconds, parameters.minSimilarity});
    // Comes from the spotter's detections, not from the replacements, so a term can be listed
    // although the transcript was left as it was.
    auto heard = detectedTermTexts(spotted.detections, thresholds_.detectionMinScore);
    if (output.wasModified) {
        logger_.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size()) + " replacement(s)");
        for (const auto& replacement : output.replacements) {
            if (!replacement.shouldReplace) continue;
            logger_.debug(fmt::format("  '{}' \u2192 '{}'", replacement.originalWord,
                                      replacement.replacementWord.value_or("")));
        }
        output.detectedTerms = std::move(heard);
        return output;
    }
    // The words stayed the same but terms were heard: the caller gets its input text back along
    // with the list. Only when nothing changed and nothing was heard is the result empty.
    if (!heard.empty()) {
        output.text = text;
        output.detectedTerms = std::move(heard);
        return output;
    }
    return std::nullopt;
}

}  // namespace ombrisonic
