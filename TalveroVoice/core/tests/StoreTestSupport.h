#pragma once
// Helpers for the store tests: records with chosen values, the bytes of a
// file, and SQL run on a store file behind the store's back.

#include "talvero/Clock.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/UserDefaults.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/Uuid.h"

#include "StoreFileQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace storetest {

inline talvero::WallTime at(std::int64_t seconds) {
    return talvero::WallTime(std::chrono::seconds(seconds));
}

inline std::shared_ptr<talvero::TranscriptRecord> record(const std::string& text, talvero::WallTime createdAt,
                                                         talvero::Uuid id = talvero::Uuid::random()) {
    return std::make_shared<talvero::TranscriptRecord>(talvero::TranscriptRecord::Values{
        id, "raw " + text, text, createdAt, 1.5, "auto", "model", "dictation", std::nullopt, false, std::nullopt});
}

// A TranscriptHistory writing into `context`, with the state the
// application keeps for it.
struct WritingHistory {
    explicit WritingHistory(talvero::ModelContext& context,
                            std::shared_ptr<const talvero::Clock> clock = talvero::Clock::system())
        : history({context, settings, std::move(clock), {}, lastRecordID, liveSessionRecordID}) {}
    talvero::MemoryUserDefaults settings;
    platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
    std::optional<talvero::Uuid> liveSessionRecordID;
    talvero::TranscriptHistory history;
};

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `sql` on its own connection; fails the test on an error.
inline void runSQL(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The store's own work (a log checkpoint after a save) may hold the file a moment.
    sqlite3_busy_timeout(db, 10'000);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The single integer a query gives, on its own connection.
inline std::int64_t queryInteger(const std::filesystem::path& file, const std::string& sql) {
    return tvtest::queryStoreInteger(file, sql);
}

// The single text a query gives, on its own connection; empty when none.
inline std::string queryText(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(statement, 0)) value = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

}  // namespace storetest
