/*
 * Builds a complete SQLite store file in a single call, so that a test can open data in the old
 * layout. The SQL constant holds both tables, the index and the version stamp; the function opens
 * a connection, applies that SQL, inserts the records and then the entries, commits and closes.
 * Steps whose result is checked report through one local helper that closes the connection and
 * throws, so a caller gets either a finished store or an exception.
 */
#pragma once
// A transcript store file as the previous version of the application wrote
// it: the first schema (1.0.0: no word counts, an index on createdAt alone),
// WAL, every record in one transaction, written with SQLite directly so that
// nothing of today's store code shapes it. Links talvero_core (for SQLite
// and the record values).

#include "talvero/Clock.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/VocabularyEntry.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvtest {

// The previous version's schema, as it created it.
inline constexpr const char* kFirstSchemaSQL =
    "CREATE TABLE TranscriptRecord ("
    " id TEXT PRIMARY KEY NOT NULL, rawText TEXT NOT NULL, text TEXT NOT NULL, createdAt INTEGER NOT NULL,"
    " duration REAL NOT NULL, language TEXT NOT NULL, modelID TEXT NOT NULL, sourceRaw TEXT NOT NULL,"
    " appName TEXT, isFavorite INTEGER NOT NULL, notes TEXT);"
    "CREATE INDEX TranscriptRecordByCreatedAt ON TranscriptRecord (createdAt);"
    "CREATE TABLE VocabularyEntry ("
    " id TEXT PRIMARY KEY NOT NULL, term TEXT NOT NULL, replacement TEXT NOT NULL, isEnabled INTEGER NOT NULL,"
    " createdAt INTEGER NOT NULL);"
    "PRAGMA user_version = 1000000;";

// Writes `file` (which must not exist) with these records and entries.
// Throws std::runtime_error with SQLite's message on a failure.
inline void writeFirstSchemaStore(const std::filesystem::path& file,
                                  const std::vector<talvero::TranscriptRecord::Values>& records,
                                  const std::vector<talvero::VocabularyEntry::Values>& entries = {}) {
    sqlite3* db = nullptr;
    // The message is copied before the close, because SQLite's error text belongs to the
    // connection. A failed open can still leave a handle that needs closing, hence the null check.
    const auto fail = [&db](const std::string& what) {
        const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "no connection");
        sqlite3_close(db);
        throw std::runtime_error(message);
    };
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail("open " + file.string());
    const auto run = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    };
    run("PRAGMA journal_mode = WAL");
    run("PRAGMA synchronous = FULL");
    run("BEGIN IMMEDIATE");
    // The tables have no IF NOT EXISTS, so a file that already holds them fails here.
    run(kFirstSchemaSQL);
    const auto nanoseconds = [](talvero::WallTime time) {
        return static_cast<sqlite3_int64>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    };
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be passed.
    const auto bindText = [](sqlite3_stmt* statement, int index, const std::string& text) {
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    };
    sqlite3_stmt* insert = nullptr;
    // No columns are named, so the parameter numbers must follow the column order of the schema.
    if (sqlite3_prepare_v2(db, "INSERT INTO TranscriptRecord VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)", -1,
                           &insert, nullptr) != SQLITE_OK)
        fail("prepare");
    for (const auto& record : records) {
        // A stepped statement must be reset before it is bound again, and a reset keeps the old
        // values. Clearing them makes an absent appName or notes NULL: after a record with appName
        // "Mail", one without would otherwise be stored with "Mail" too.
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        bindText(insert, 1, record.id.uuidString());
        bindText(insert, 2, record.rawText);
        bindText(insert, 3, record.text);
        sqlite3_bind_int64(insert, 4, nanoseconds(record.createdAt));
        sqlite3_bind_double(insert, 5, record.duration);
        bindText(insert, 6, record.language);
        bindText(insert, 7, record.modelID);
        bindText(insert, 8, record.sourceRaw);
        if (record.appName) bindText(insert, 9, *record.appName);
        sqlite3_bind_int64(insert, 10, record.isFavorite ? 1 : 0);
        if (record.notes) bindText(insert, 11, *record.notes);
        // A repeated id ends here through the primary key. The statement is finalized first
        // because sqlite3_close refuses while one is open; closing without COMMIT then rolls back
        // the tables and rows.
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            fail("insert");
        }
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* entry = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO VocabularyEntry VALUES (?1, ?2, ?3, ?4, ?5)", -1, &entry, nullptr) != SQLITE_OK)
        fail("prepare");
    for (const auto& values : entries) {
        // No clearing is needed here, since all five parameters are bound on each pass.
        sqlite3_reset(entry);
        bindText(entry, 1, values.id.uuidString());
        bindText(entry, 2, values.term);
        bindText(entry, 3, values.replacement);
        sqlite3_bind_int64(entry, 4, values.isEnabled ? 1 : 0);
        sqlite3_bind_int64(entry, 5, nanoseconds(values.createdAt));
        if (sqlite3_step(entry) != SQLITE_DONE) {
            sqlite3_finalize(entry);
            fail("insert");
        }
    }
    sqlite3_finalize(entry);
    run("COMMIT");
    // Closing the last connection moves the WAL's content into the main file.
    sqlite3_close(db);
}

}  // namespace tvtest
