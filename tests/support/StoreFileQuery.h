#pragma once
// The single integer a query gives on a store file, read on a read-only
// connection of its own behind the store's back (tests and benches look at
// the file as it is). -1 when it cannot be read.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tvtest {

inline std::int64_t queryStoreInteger(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace tvtest
