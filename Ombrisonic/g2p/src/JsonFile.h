#pragma once
// Whole-file JSON reads for the payload loaders.

#include <cstdint>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace ombrisonic::g2pjson {

// Throws std::filesystem::filesystem_error when the file cannot be read and
// nlohmann::json::parse_error when it is not JSON.
nlohmann::json readJsonFile(const std::filesystem::path& path);

// The value when it is a JSON integer that fits in 32 bits.
std::optional<std::int32_t> int32Value(const nlohmann::json& value);

}  // namespace ombrisonic::g2pjson
