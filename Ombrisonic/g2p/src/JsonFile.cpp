/*
 * Parses JSON straight from a mapped file and narrows JSON integers to 32 bits without wrapping.
 */
#include "JsonFile.h"

#include "ombrisonic/foundation/MappedData.h"

#include <limits>

namespace ombrisonic::g2pjson {

nlohmann::json readJsonFile(const std::filesystem::path& path) {
    const auto data = MappedData::mapFile(path);
    // The mapping must stay alive until parse returns; the parsed document holds its own values.
    const auto bytes = data->bytes();
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

std::optional<std::int32_t> int32Value(const nlohmann::json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and a huge one
    // would turn negative as int64. Here 3000000000 gives nothing, as does the float 1.0.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(v);
    }
    return std::nullopt;
}

}  // namespace ombrisonic::g2pjson
