/*
 * Builds the display texts and switch rows for dictation settings. Each function works from its
 * arguments alone, and the rows name their settings by pointer to member, so no settings store is
 * read here.
 */
#include "talvero/pages/DictationCard.h"

#include "talvero/LanguageOption.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/DesktopAccessTexts.h"

#include <charconv>
#include <cmath>

namespace talvero::pages {

// The first option whose code matches exactly gives the name; an unknown or empty code that
// matches none reads "Automatic".
std::string languageMenuText(std::string_view languageCode) {
    for (const auto& option : LanguageOption::all()) {
        if (option.code() == languageCode) return option.name();
    }
    return "Automatic";
}

// Infinity and NaN show a dash before the multiplication sign; 1.5 gives "1.5×", always with one
// decimal.
std::string sensitivityLabel(double sensitivity) {
    if (!std::isfinite(sensitivity)) return "\u2013\u00D7";
    char text[400];  // the widest finite double in fixed notation fits
    // to_chars writes no terminating null, so the string is built from the returned end pointer.
    const auto end = std::to_chars(text, text + sizeof text, sensitivity, std::chars_format::fixed, 1).ptr;
    return std::string(text, end) + "\u00D7";
}

std::vector<SettingSwitchRow> pasteFormattingRows(PermissionsCenter::KeyAccess keyAccess,
                                                  PermissionsCenter::ClipboardReach reach) {
    return {
        {"Paste into active app", pasteIntoAppDetail(keyAccess, reach), &SettingsStore::autoInsert},
        {"Space after pasting", "Keeps the next sentence from running into this one.",
         &SettingsStore::addSpaceAfterPaste},
        {"Press Return after pasting", "Sends Return after the insertion.", &SettingsStore::pressEnterAfterInsertion},
        {"Copy instead of pasting", copyInsteadDetail(reach), &SettingsStore::clipboardOnly},
        {"Write numbers as digits", "\u201Ctwenty five\u201D becomes 25 in English and German.",
         &SettingsStore::writeNumbersAsDigits},
    };
}

}  // namespace talvero::pages
