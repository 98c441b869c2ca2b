/*
 * Keeps the raw value, title and symbol of each transcript source in one table, which the lookups
 * and the JSON conversions below all read, so they cannot drift apart.
 */
#include "talvero/TranscriptSource.h"

#include "RawValues.h"

namespace talvero {
namespace {

using SourceRow = detail::EnumRow<TranscriptSource>;
// The raw strings end up in records and JSON. Renaming one makes older records fall back to
// dictation in TranscriptRecord::source().
constexpr std::array<SourceRow, 4> kTranscriptSourceRows{{
    {TranscriptSource::dictation, "dictation", "Dictation", "mic.fill"},
    {TranscriptSource::live, "live", "Live", "waveform"},
    {TranscriptSource::note, "note", "Note", "note.text"},
    {TranscriptSource::file, "file", "File", "waveform.badge.plus"},
}};

}  // namespace

// The list is built once from the table, so the returned reference stays valid.
const std::array<TranscriptSource, 4>& allTranscriptSources() {
    static const auto cases = detail::casesOf(kTranscriptSourceRows);
    return cases;
}

std::string_view rawValue(TranscriptSource source) { return detail::rowOf(kTranscriptSourceRows, source).raw; }

// Gives nothing for an unknown string; the caller picks the fallback.
std::optional<TranscriptSource> transcriptSourceFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kTranscriptSourceRows, raw);
}

std::string_view title(TranscriptSource source) { return detail::rowOf(kTranscriptSourceRows, source).title; }

std::string_view symbol(TranscriptSource source) { return detail::rowOf(kTranscriptSourceRows, source).symbol; }

void to_json(nlohmann::json& json, TranscriptSource source) { detail::encodeRaw(kTranscriptSourceRows, json, source); }
// ordered_json is a type of its own in nlohmann, hence the second overload.
void to_json(nlohmann::ordered_json& json, TranscriptSource source) {
    detail::encodeRaw(kTranscriptSourceRows, json, source);
}
void from_json(const nlohmann::json& json, TranscriptSource& source) {
    source = detail::decodeRaw(kTranscriptSourceRows, json, "TranscriptSource");
}
void from_json(const nlohmann::ordered_json& json, TranscriptSource& source) {
    source = detail::decodeRaw(kTranscriptSourceRows, json, "TranscriptSource");
}

}  // namespace talvero
