/*
 * Writes counts with the digits and grouping of a locale, and joins them to a singular or plural
 * noun.
 */
#include "talvero/pages/CountText.h"

#include "IcuDates.h"

#include <unicode/numberformatter.h>

#include <map>

namespace talvero::pages {

std::string countText(std::int64_t count, const std::string& locale) {
    // A formatter per locale and thread: pages write many counts per redraw.
    thread_local std::map<std::string, icu::number::LocalizedNumberFormatter> formatters;
    auto it = formatters.find(locale);
    if (it == formatters.end()) {
        it = formatters.emplace(locale, icu::number::NumberFormatter::withLocale(icudates::makeLocale(locale))).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = it->second.formatInt(count, status).toString(status);
    // If ICU fails, the plain ungrouped digits are returned instead of an error.
    if (U_FAILURE(status)) return std::to_string(count);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string countOf(std::int64_t count, std::string_view one, std::string_view many, const std::string& locale) {
    // Just the value 1 takes `one`; 0 and negative counts take `many`. The choice does not depend
    // on the locale.
    return countText(count, locale) + " " + std::string(count == 1 ? one : many);
}

}  // namespace talvero::pages
