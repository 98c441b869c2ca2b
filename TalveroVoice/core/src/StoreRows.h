#pragma once
// The store's row formats, shared by the main context and its snapshots:
// times as integer nanoseconds since 1970, the listing and tally queries
// and which schema a file has.

#include "SqliteDatabase.h"

#include "talvero/Clock.h"
#include "talvero/TranscriptTally.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace talvero::detail {

// The first schema (1.0.0) has no word counts; later ones keep them with
// every row (1.1.0), and the current one (1.2.0) keeps a "Delete everything"
// not yet carried out (PendingErasure).
enum class StoreSchema { first, current };

// user_version holds major * 1,000,000 + minor * 1,000 + patch.
inline constexpr std::int64_t kFirstSchemaVersion = 1'000'000;
inline constexpr std::int64_t kCountedSchemaVersion = 1'001'000;
inline constexpr std::int64_t kCurrentSchemaVersion = 1'002'000;

inline StoreSchema schemaOfVersion(std::int64_t version) {
    return version == kFirstSchemaVersion ? StoreSchema::first : StoreSchema::current;
}

inline std::int64_t storedTime(WallTime time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

inline WallTime timeFromStored(std::int64_t nanoseconds) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// What a list reads of every record, newest first.
inline constexpr const char* kListingQuery =
    "SELECT id, createdAt, sourceRaw, text, rawText, appName FROM TranscriptRecord ORDER BY createdAt DESC, id ASC";

// The columns tallyFromRow reads; a file without counts reads 0 words.
inline const char* tallyColumns(StoreSchema schema) {
    return schema == StoreSchema::current ? "createdAt, textWords, rawWords, duration, sourceRaw, language, appName"
                                          : "createdAt, 0, 0, duration, sourceRaw, language, appName";
}

inline std::string talliesQuery(StoreSchema schema) {
    return std::string("SELECT ") + tallyColumns(schema) + " FROM TranscriptRecord ORDER BY createdAt";
}

inline TranscriptTally tallyFromRow(const SqliteStatement& row) {
    return TranscriptTally{timeFromStored(row.integer(0)), row.integer(1), row.integer(2), row.real(3),
                           row.text(5), row.text(4), row.optionalText(6)};
}

}  // namespace talvero::detail
