#pragma once
// Whole-file reads and atomic writes with the system's error text.
#include <filesystem>
#include <string>

namespace ombrisonic::filebytes {

// Throws std::system_error (with the path in its text) when the file cannot be read.
std::string readAll(const std::filesystem::path& file);

// Writes through a temporary file in the same folder and renames it into
// place, so readers never see half a file. Throws std::system_error.
void writeAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace ombrisonic::filebytes
