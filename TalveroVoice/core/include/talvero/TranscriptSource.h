#pragma once
// Where a transcript came from. Encoded (JSON, the store) as its raw value.
// A plain value; every function is pure and thread-safe.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class TranscriptSource : std::uint8_t { dictation, live, note, file };

// dictation, live, note, file.
const std::array<TranscriptSource, 4>& allTranscriptSources();

// "dictation", "live", "note", "file".
std::string_view rawValue(TranscriptSource source);
// Exact match of a raw value; anything else gives nothing.
std::optional<TranscriptSource> transcriptSourceFromRawValue(std::string_view raw);
// "Dictation", "Live", "Note", "File": what the pages show for a record's origin.
std::string_view title(TranscriptSource source);
// The name of the icon shown beside the title ("mic.fill", "waveform", "note.text", "waveform.badge.plus").
std::string_view symbol(TranscriptSource source);

// JSON string of the raw value; decoding an unknown text throws DecodingError.
void to_json(nlohmann::json& json, TranscriptSource source);
void to_json(nlohmann::ordered_json& json, TranscriptSource source);
void from_json(const nlohmann::json& json, TranscriptSource& source);
void from_json(const nlohmann::ordered_json& json, TranscriptSource& source);

}  // namespace talvero
