#pragma once
// The history page's filtering and selection: search, source and range over
// the records (newest first), and which record the detail panel shows.
// Pure functions; main thread only (records are main-thread objects).

#include "talvero/TranscriptSource.h"
#include "talvero/Uuid.h"
#include "talvero/pages/HomeMetrics.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvero::pages {

struct HistoryFilter {
    std::string search;                             // as typed
    std::optional<TranscriptSource> source;         // none: every source
    int rangeDays = 0;                              // below 1: all time; else 1, 7 or 30
};

// ICU root-locale lower case of the NFC form: capitals match, accents and
// widths must match, canonically equivalent forms match.
std::string searchFolded(std::string_view text);
// Empty after trimming space separators (Zs) and tabs from both ends; line
// breaks are not trimmed.
bool isBlankSearch(std::string_view search);

// The records that pass the search (cleaned text, raw text, application name;
// never the notes; the needle untrimmed), the source (an unknown raw value is
// dictation) and the range (at or after `rangeDays` calendar days before now),
// in their given order.
RecordList filterHistory(const RecordList& records, const HistoryFilter& filter, const CalendarHelper& calendar);

// The record the detail panel shows: the one with `selectedID`, else the
// first of `filtered`, else none.
ModelContext::RecordPtr selectedHistoryRecord(const RecordList& filtered, const std::optional<Uuid>& selectedID);

// The chip labels: "All sources" or the source's title; "All time", "Today",
// "7 days", "30 days".
std::string sourceChipLabel(const std::optional<TranscriptSource>& source);
std::string rangeChipLabel(int rangeDays);

}  // namespace talvero::pages
