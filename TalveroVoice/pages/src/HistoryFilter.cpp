/*
 * Filters history records by search text, source and age, and picks the record and chip labels to
 * show for the result. Search text and record fields pass through the same folding, so a match
 * ignores case and the way accents are encoded. The input order is kept, which makes the first
 * record left the fallback selection.
 */
#include "talvero/pages/HistoryFilter.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace talvero::pages {

// Composes, lower-cases, then composes again, so "É" typed as one code point or as E plus a
// combining accent ends as the same "é". If the normalizer is unavailable, the text is only
// lower-cased.
std::string searchFolded(std::string_view text) {
    // ASCII is already in NFC and the root locale lower-cases it as ASCII does.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString normalized = nfc->normalize(unicode, status);
        if (U_SUCCESS(status)) unicode = std::move(normalized);
    }
    unicode.toLower(icu::Locale::getRoot());
    // Lower-casing can leave a form that is no longer composed.
    status = U_ZERO_ERROR;
    // The status was reset above because ICU functions return at once when handed an earlier
    // failure.
    if (nfc != nullptr) {
        icu::UnicodeString normalized = nfc->normalize(unicode, status);
        if (U_SUCCESS(status)) unicode = std::move(normalized);
    }
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

// Tabs and Unicode space separators count as blank, and so does an empty string; a line break does
// not.
bool isBlankSearch(std::string_view search) {
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(search.size());
    while (offset < length) {
        UChar32 c = 0;
        // Advances offset past one whole code point, so a multi-byte space is judged as one
        // character.
        U8_NEXT(reinterpret_cast<const uint8_t*>(search.data()), offset, length, c);
        if (c != '\t' && u_charType(c) != U_SPACE_SEPARATOR) return false;
    }
    return true;
}

namespace {

// The needle must already be folded; only the haystack is folded here, on each call.
bool historyFoldedContains(const std::string& haystack, const std::string& needle) {
    return searchFolded(haystack).find(needle) != std::string::npos;
}

}  // namespace

RecordList filterHistory(const RecordList& records, const HistoryFilter& filter, const CalendarHelper& calendar) {
    const bool searching = !isBlankSearch(filter.search);
    const std::string needle = searching ? searchFolded(filter.search) : std::string();
    std::optional<TimePoint> cutoff;
    // With rangeDays 7 the cutoff is seven calendar days before now; below 1 there is none.
    if (filter.rangeDays >= 1) cutoff = calendar.addingDays(calendar.environment().currentTime(), -filter.rangeDays);

    RecordList kept;
    for (const auto& record : records) {
        if (searching) {
            const auto& appName = record->appName.get();
            const bool found = historyFoldedContains(record->text.get(), needle) ||
                               historyFoldedContains(record->rawText.get(), needle) ||
                               (appName && historyFoldedContains(*appName, needle));
            if (!found) continue;
        }
        if (filter.source && record->source() != *filter.source) continue;
        // A record created exactly at the cutoff stays.
        if (cutoff && record->createdAt.get() < *cutoff) continue;
        kept.push_back(record);
    }
    return kept;
}

// A selection that the filter has hidden falls back to the first record; an empty list gives null.
ModelContext::RecordPtr selectedHistoryRecord(const RecordList& filtered, const std::optional<Uuid>& selectedID) {
    if (selectedID) {
        for (const auto& record : filtered) {
            if (record->id.get() == *selectedID) return record;
        }
    }
    return filtered.empty() ? nullptr : filtered.front();
}

std::string sourceChipLabel(const std::optional<TranscriptSource>& source) {
    return source ? std::string(title(*source)) : std::string("All sources");
}

std::string rangeChipLabel(int rangeDays) {
    switch (rangeDays) {
    case 1: return "Today";
    case 7: return "7 days";
    case 30: return "30 days";
    // Zero and negative values mean no limit, as in filterHistory(); 14 gives "14 days".
    default: return rangeDays < 1 ? "All time" : std::to_string(rangeDays) + " days";
    }
}

}  // namespace talvero::pages
