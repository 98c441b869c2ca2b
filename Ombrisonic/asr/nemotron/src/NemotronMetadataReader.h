#pragma once
// Lenient readers of "metadata.json" values: a missing or mistyped key gives the
// caller's default, never an error.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic::nemotron_detail {

// The parsed file; throws the read or parse error unchanged.
nlohmann::json readMetadataDocument(const std::filesystem::path& path);

// An integral JSON number that fits in 64 bits.
std::optional<std::int64_t> metadataInteger(const nlohmann::json& object, const char* key);
std::int64_t metadataInteger(const nlohmann::json& object, const char* key, std::int64_t fallback);
// An array whose elements are all integral numbers.
std::vector<std::int64_t> metadataIntegers(const nlohmann::json& object, const char* key,
                                           std::vector<std::int64_t> fallback);
// An object whose values are all integral numbers.
std::map<std::string, std::int64_t> metadataIntegerMap(const nlohmann::json& object, const char* key,
                                                       std::map<std::string, std::int64_t> fallback);

}  // namespace ombrisonic::nemotron_detail
