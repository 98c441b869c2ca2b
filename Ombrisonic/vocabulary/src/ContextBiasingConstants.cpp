/*
 * Supplies tuning values for context biasing: a configuration picked by vocabulary size, and
 * defaults that environment variables can override. The three parsers report an absent or unusable
 * value as nothing, and the default functions then fall back to their built-in number. No result
 * is stored here, so every call looks the variable up again.
 */
#include "ombrisonic/vocabulary/ContextBiasingConstants.h"

#include "NumberText.h"

#include "ombrisonic/foundation/Environment.h"

#include <algorithm>
#include <cctype>

namespace ombrisonic::ContextBiasingConstants {

// Both thresholds belong to the smaller class. The first value rises in steps of 0.05 with the
// size, while the second stays at 4.5.
VocabSizeConfig rescorerConfig(std::int64_t vocabSize) {
    if (vocabSize <= largeVocabThreshold) return {0.50f, 4.5f};
    if (vocabSize <= extraLargeVocabThreshold) return {0.55f, 4.5f};
    return {0.60f, 4.5f};
}

std::optional<std::int64_t> environmentInt(const std::string& name) {
    const auto value = environmentValue(name);
    if (!value || value->empty()) return std::nullopt;
    std::string_view text = *value;
    // from_chars takes a "-" but not a "+"; digits only after the sign.
    const bool negative = text.front() == '-';
    // Just one sign is removed, so "+5" passes, while "+-5" and a lone "-" fail the digit test.
    if (text.front() == '+' || negative) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The minus goes back on before parsing because the lowest 64-bit value has no positive
    // counterpart to negate.
    return vocabtext::parseWholeNumber<std::int64_t>(negative ? "-" + std::string(text) : std::string(text));
}

std::optional<float> environmentFloat(const std::string& name) {
    const auto value = environmentValue(name);
    if (!value || value->empty()) return std::nullopt;
    if (std::string_view(" \t\n\v\f\r").find(value->front()) != std::string_view::npos) return std::nullopt;
    std::string_view text = *value;
    // from_chars rejects a leading "+", which the usual conversion accepts.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-1" would be read as -1 once the plus is gone.
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    return vocabtext::parseWholeNumber<float>(text);
}

std::optional<bool> environmentBool(const std::string& name) {
    const auto value = environmentValue(name);
    if (!value) return std::nullopt;
    // Case is ignored but nothing is trimmed: "TRUE" counts as true, while " true" or "2" yields
    // nothing, which leads to the default and not to false.
    std::string lowered = *value;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "on") return true;
    if (lowered == "0" || lowered == "false" || lowered == "no" || lowered == "off") return false;
    return std::nullopt;
}

std::int64_t defaultShortTermCbwTaperPivot() { return environmentInt("OMBRI_CBW_TAPER_PIVOT").value_or(1); }
float defaultShortTermCbwTaperExponent() { return environmentFloat("OMBRI_CBW_TAPER_EXP").value_or(2.0f); }
float defaultSpotterRescueMinSimilarity() { return environmentFloat("OMBRI_SPOTTER_MIN_SIM").value_or(0.3f); }
float defaultSpotterRescueMultiWordMinSimilarity() {
    return environmentFloat("OMBRI_SPOTTER_MIN_SIM_MULTI").value_or(0.5f);
}
bool defaultSpotterRescueEnabled() { return environmentBool("OMBRI_SPOTTER_RESCUE").value_or(true); }

}  // namespace ombrisonic::ContextBiasingConstants
