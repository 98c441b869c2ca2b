/*
 * Supplies the sound card's texts and choices: the volume label, the cue pickers, the titles of
 * the cues and the capsule position. Each picker row pairs its title with a pointer to a settings
 * member, so the same code can serve all the rows. Cue names stay as stored in what is passed
 * around, and their titles serve only for showing and sorting.
 */
#include "talvero/pages/SoundCard.h"

#include "talvero/SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace talvero::pages {

std::string volumeLabel(double volume) {
    const double percent = volume * 100;
    // 2^63 itself is out of range; every double below it converts.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0) {
        // Also reached for NaN and infinity, whose conversion to an integer would be undefined.
        return "\u2013%";
    }
    // The cast cuts the fraction off and does not round: 0.756 shows 75%, and 0.29 shows 28%
    // because the product falls just short of 29.
    return std::to_string(static_cast<std::int64_t>(percent)) + "%";
}

const std::vector<CuePickerRow>& cuePickerRows() {
    static const std::vector<CuePickerRow> rows{{"Start sound", &SettingsStore::startSound},
                                                {"Finish sound", &SettingsStore::finishSound},
                                                {"Cancel sound", &SettingsStore::cancelSound},
                                                {"Needs attention", &SettingsStore::attentionSound}};
    return rows;
}

std::string previewHelpText(std::string_view rowTitle) {
    std::string lower(rowTitle);
    for (char& c : lower) {
        // Only ASCII letters change, independent of the locale, so the bytes of other UTF-8
        // characters stay whole. "Start sound" gives "Preview start sound".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return "Preview " + lower;
}

std::string cueSoundTitle(std::string_view storedName) {
    // The bundled cues (resources/sounds, tools/make_cue_sounds.py) keep the
    // names settings store; these say how each sounds.
    static constexpr std::pair<std::string_view, std::string_view> titles[] = {
        {"Basso", "Low tone"}, {"Blow", "Soft fall"}, {"Bottle", "Knock"},    {"Frog", "Croak"},
        {"Funk", "Warm pulse"}, {"Glass", "Chime"},   {"Hero", "Chord"},      {"Morse", "Beep"},
        {"Ping", "Bell"},       {"Pop", "Blip"},      {"Purr", "Hum"},        {"Sosumi", "Two-tone"},
        {"Submarine", "Sonar"}, {"Tink", "Tick"},
    };
    for (const auto& [stored, title] : titles) {
        if (stored == storedName) return std::string(title);
    }
    // A name not in the table is shown as it is stored.
    return std::string(storedName);
}

std::vector<std::string> cueSoundsByTitle(std::vector<std::string> storedNames) {
    // Sorted by what the user sees, but the stored names are returned: Basso, Frog, Glass become
    // Glass, Frog, Basso, after Chime, Croak, Low tone. Equal titles keep their order.
    std::stable_sort(storedNames.begin(), storedNames.end(),
                     [](const std::string& a, const std::string& b) { return cueSoundTitle(a) < cueSoundTitle(b); });
    return storedNames;
}

CapsulePosition selectedCapsulePosition(std::string_view capsulePositionRaw) {
    // A raw value that names no position falls back to the cursor.
    return capsulePositionFromRawValue(capsulePositionRaw).value_or(CapsulePosition::cursor);
}

}  // namespace talvero::pages
