#pragma once
// Whole-file reads shared by the vocabulary and the alignment tokenizer.

#include <filesystem>
#include <string>

namespace ombrisonic::detail {

// Throws std::filesystem::filesystem_error when the file cannot be read.
std::string cohereReadFile(const std::filesystem::path& path);

}  // namespace ombrisonic::detail
