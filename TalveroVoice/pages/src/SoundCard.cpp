#include "talvero/pages/SoundCard.h"

#include "talvero/SettingsStore.h"

#include <cmath>
#include <cstdint>

namespace talvero::pages {

std::string volumeLabel(double volume) {
    const double percent = volume * 100;
    // 2^63 itself is out of range; every double below it converts.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0) {
        return "\u2013%";
    }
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
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return "Preview " + lower;
}

CapsulePosition selectedCapsulePosition(std::string_view capsulePositionRaw) {
    return capsulePositionFromRawValue(capsulePositionRaw).value_or(CapsulePosition::cursor);
}

}  // namespace talvero::pages
