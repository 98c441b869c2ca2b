/*
 * Reads integers, integer lists and integer maps out of a parsed JSON document, with one shared
 * test for what counts as a whole 64-bit number. Opening or parsing the file can throw, while an
 * absent or unsuitable value yields nothing or the caller's fallback.
 */
#include "NemotronMetadataReader.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ombrisonic::nemotron_detail {

namespace {

std::optional<std::int64_t> metadataIntegral(const nlohmann::json& value) {
    // Must precede the signed test: the library's is_number_integer() is also true for unsigned
    // numbers, and one above INT64_MAX would then turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 16000.0 is still a whole number; 0.5 or 1e30 is not one we can hold.
        const double number = value.get<double>();
        // The bound lies just under 2^63, about 9.22e18, because casting a double outside the
        // 64-bit range is undefined.
        if (std::trunc(number) != number || std::fabs(number) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

}  // namespace

nlohmann::json readMetadataDocument(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A failed stream open need not set errno, so zero is reported as a missing file, not as
        // success.
        throw std::filesystem::filesystem_error("cannot read the metadata", path,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return nlohmann::json::parse(bytes.str());
}

std::optional<std::int64_t> metadataInteger(const nlohmann::json& object, const char* key) {
    // find() returns end() when the JSON value is not an object, so such a document reads as
    // having no keys.
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    return metadataIntegral(*found);
}

std::int64_t metadataInteger(const nlohmann::json& object, const char* key, std::int64_t fallback) {
    return metadataInteger(object, key).value_or(fallback);
}

std::vector<std::int64_t> metadataIntegers(const nlohmann::json& object, const char* key,
                                           std::vector<std::int64_t> fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return fallback;
    std::vector<std::int64_t> values;
    values.reserve(found->size());
    for (const auto& element : *found) {
        const auto number = metadataIntegral(element);
        // One bad element rejects the whole list: [56, 0, "x"] gives the fallback, not [56, 0]. An
        // empty array is valid and gives an empty list.
        if (!number) return fallback;
        values.push_back(*number);
    }
    return values;
}

std::map<std::string, std::int64_t> metadataIntegerMap(const nlohmann::json& object, const char* key,
                                                       std::map<std::string, std::int64_t> fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return fallback;
    std::map<std::string, std::int64_t> values;
    for (const auto& [name, element] : found->items()) {
        const auto number = metadataIntegral(element);
        // Same rule as for lists, so a caller never gets a map mixing read entries with defaults.
        if (!number) return fallback;
        values.emplace(name, *number);
    }
    return values;
}

}  // namespace ombrisonic::nemotron_detail
