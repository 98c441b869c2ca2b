#pragma once
// Whole-file reads with the system's error text.
#include <filesystem>
#include <string>

namespace ombrisonic::filebytes {

// Throws std::system_error (with the path in its text) when the file cannot be read.
std::string readAll(const std::filesystem::path& file);

}  // namespace ombrisonic::filebytes
