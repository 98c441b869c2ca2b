#pragma once
// Table writers, one per language the grammars take tables from.

#include <filesystem>

namespace textnorm::tables {

void englishTables(const std::filesystem::path& dir);
void germanTables(const std::filesystem::path& dir);
void spanishTables(const std::filesystem::path& dir);
void hindiTables(const std::filesystem::path& dir);
void frenchTables(const std::filesystem::path& dir);
void japaneseTables(const std::filesystem::path& dir);
void chineseTables(const std::filesystem::path& dir);

}  // namespace textnorm::tables
