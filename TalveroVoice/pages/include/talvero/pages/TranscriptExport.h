#pragma once
// One transcript as a plain-text file: the proposed name, the text and the
// atomic write. Main thread only.

#include "talvero/TranscriptRecord.h"
#include "talvero/pages/DateEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>

namespace talvero::pages {

// "Talvero Vurer " + the numeric date ("12-15-2026" in en_US: "/" and other
// characters a file name cannot hold become "-") + ".txt".
std::string exportFileName(TimePoint createdAt, const DateEnvironment& environment);

// The path an export is written to: the chosen one, with ".txt" added when
// its name does not already end in it (in any case): "Notes" and "minutes
// v1.2" become "Notes.txt" and "minutes v1.2.txt", "Notes.TXT" stays.
std::filesystem::path exportPathWithExtension(const std::filesystem::path& chosen);

// The stored texts: the date and time, two line feeds, the cleaned text,
// "\n\n--- Raw transcript ---\n" and the raw text. Nothing else.
std::string exportText(const TranscriptRecord& record, const DateEnvironment& environment);

// Writes `text` as UTF-8 without a byte-order mark, replacing `path` atomically
// (a temporary file moved into place). On failure returns what the user
// reads: the file and folder by name, why, and what to do; the old file is
// then unchanged.
std::optional<std::string> writeExportFile(const std::filesystem::path& path, const std::string& text);

}  // namespace talvero::pages
