/*
 * Reads the rescue and energy-gate settings from environment variables and applies the gate to
 * audio chunks. The parsed values are cached on first use under a mutex, so later changes to the
 * environment go unseen until resetForTesting clears the cache. Numbers that cannot be parsed fall
 * back to a default instead of raising an error. The gate compares a chunk's root mean square with
 * a threshold and counts quiet chunks in a row.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualSettings.h"

#include "ombrisonic/foundation/Environment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace ombrisonic {

namespace {

std::optional<float> settingsFloat(const std::optional<std::string>& value) {
    // strtof skips leading white space, so such text is refused here; the end check below refuses
    // trailing characters, so "0.1x" gives no value.
    if (!value || value->empty() || std::isspace(static_cast<unsigned char>(value->front()))) return std::nullopt;
    char* end = nullptr;
    const float parsed = std::strtof(value->c_str(), &end);
    if (end != value->c_str() + value->size()) return std::nullopt;
    return parsed;
}

std::mutex settingsMutex;
std::optional<NemotronMultilingualSettings> settingsCache;

}  // namespace

float NemotronMultilingualSettings::parseRescueRmsThreshold(const std::optional<std::string>& value) {
    return settingsFloat(value).value_or(0.0025f);
}

bool NemotronMultilingualSettings::parseBlankRescueEnabled(const std::optional<std::string>& value) {
    // The variable turns rescue off, so its sense is inverted: unset, 0, false or no leave rescue
    // on, and other text, even an empty value, turns it off.
    if (!value) return true;
    std::string lower = *value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "0" || lower == "false" || lower == "no";
}

float NemotronMultilingualSettings::parseVadRmsThreshold(const std::optional<std::string>& value) {
    const auto parsed = settingsFloat(value);
    // Values outside the open range 0 to 1, NaN included, become 0, which shouldSkip takes as gate
    // off.
    return parsed && *parsed > 0 && *parsed < 1 ? *parsed : 0.0f;
}

int NemotronMultilingualSettings::parseVadHangoverChunks(const std::optional<std::string>& value) {
    if (!value) return 2;
    std::string_view digits = *value;
    // from_chars does not accept a plus sign, so it is removed first: "+3" gives 3, while "0",
    // "-1" and "3x" give the default 2.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || parsed <= 0) return 2;
    return parsed;
}

NemotronMultilingualSettings NemotronMultilingualSettings::current() {
    std::lock_guard lock(settingsMutex);
    if (!settingsCache) {
        settingsCache = NemotronMultilingualSettings{
            .rescueRmsThreshold = parseRescueRmsThreshold(environmentValue("OMBRISONIC_RESCUE_RMS_THRESHOLD")),
            .blankRescueEnabled = parseBlankRescueEnabled(environmentValue("OMBRISONIC_DISABLE_BLANK_RESCUE")),
            .vadRmsThreshold = parseVadRmsThreshold(environmentValue("OMBRISONIC_VAD_RMS_THRESHOLD")),
            .vadHangoverChunks = parseVadHangoverChunks(environmentValue("OMBRISONIC_VAD_HANGOVER_CHUNKS")),
        };
    }
    return *settingsCache;
}

void NemotronMultilingualSettings::resetForTesting() {
    std::lock_guard lock(settingsMutex);
    settingsCache.reset();
}

bool NemotronEnergyGate::isQuiet(std::span<const float> samples, float threshold) {
    // Returns early because the mean below would divide by zero.
    if (samples.empty()) return true;
    double sum = 0;
    for (const float s : samples) sum += double(s) * double(s);
    return std::sqrt(sum / double(samples.size())) < threshold;
}

// With hangover 2, the first quiet chunk is still processed, and the second and later ones are
// skipped until a louder chunk sets the count back to zero.
bool NemotronEnergyGate::shouldSkip(std::span<const float> samples) {
    if (!(threshold > 0)) return false;
    if (!isQuiet(samples, threshold)) {
        consecutiveLowChunks = 0;
        return false;
    }
    ++consecutiveLowChunks;
    if (consecutiveLowChunks < hangover) return false;
    ++skipCount;
    return true;
}

}  // namespace ombrisonic
