#pragma once
// "Delete everything" asked in a small file beside the store ("-erasure"),
// written and synced the moment the user confirms: no lock of the store, no
// check of it and no deletion under way is waited for. The eraser moves the
// ask into the store's PendingErasure once the store is writable; a start
// that finds it carries it out first.
//
// The file holds the highest rowid the ask deletes (the rows stored then);
// rows saved after it get higher ones (SqliteModelContext keeps a floor).

#include "SqliteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace talvero::detail {

// The ask's file for the store at `store`.
std::filesystem::path erasureAskFile(const std::filesystem::path& store);

// Writes the ask durably (a new file renamed into place, synced with its
// folder), 0600. A later ask replaces an earlier one: give the highest bound.
// Throws StoreError(writeFailed).
void writeErasureAsk(const std::filesystem::path& store, std::int64_t rowsUpTo);

// An ask whose writing a kill cut off (its new file, not yet renamed) is an
// ask all the same: the file is begun only once the user has confirmed. Put
// in place at the store's opening, before anything else can ask; a number
// not written whole asks for every row. Throws StoreError(writeFailed).
void placeUnfinishedErasureAsk(const std::filesystem::path& store);

// The ask beside the store, when there is one.
std::optional<std::int64_t> readErasureAsk(const std::filesystem::path& store);

// Moves the ask beside the store into `db`'s PendingErasure (a synced
// transaction; an ask already there keeps the higher bound), then removes
// its file. Nothing there: nothing happens. Throws StoreError(writeFailed),
// leaving the file.
void moveErasureAskIn(SqliteDatabase& db, const std::filesystem::path& store);

// When the ask beside the store was written (its file's time); nothing once
// it has moved into the store.
std::optional<std::filesystem::file_time_type> erasureAskTime(const std::filesystem::path& store);

// A start that carries out an ask an earlier run left marks it untold first
// ("-erasure-untold", synced), so a kill before the user has read the outcome
// still leaves it to tell; the user's closing of the notice marks it told.
// Throws StoreError(writeFailed).
void markErasureUntold(const std::filesystem::path& store);
bool erasureUntold(const std::filesystem::path& store);
void markErasureTold(const std::filesystem::path& store);

}  // namespace talvero::detail
