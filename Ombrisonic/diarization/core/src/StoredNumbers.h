/*
 * Converts floats to JSON numbers and reads numbers and arrays back, throwing the library's
 * type_error with id 302 when a value has the wrong kind.
 */
#pragma once
// Numbers in the stored JSON forms: a float is written in its shortest decimal
// form (0.1, not 0.10000000149011612); reading checks the kind of every value.

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

inline double storedFloat(float value) {
    char text[32];
    // The shortest text that reads back as the same float fits easily in 32 characters. Parsing it
    // as a double gives the double nearest to that short decimal, which then prints just as short.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::stod(std::string(text, result.ptr));
}

inline nlohmann::ordered_json storedFloats(std::span<const float> values) {
    auto array = nlohmann::ordered_json::array();
    for (const float x : values) array.push_back(storedFloat(x));
    return array;
}

inline double readDouble(const nlohmann::json& value) {
    if (!value.is_number()) throw nlohmann::json::type_error::create(302, "expected a number", &value);
    return value.get<double>();
}

inline float readFloat(const nlohmann::json& value) { return static_cast<float>(readDouble(value)); }

inline std::int64_t readInteger(const nlohmann::json& value) {
    // Without this check get would cut 2.5 down to 2. A number stored as 2.0 is refused as well.
    if (!value.is_number_integer()) throw nlohmann::json::type_error::create(302, "expected an integer", &value);
    return value.get<std::int64_t>();
}

inline std::vector<float> readFloats(const nlohmann::json& value) {
    // Iterating over a JSON scalar visits the scalar itself, so without this check a bare 0.5
    // would read as a list of one.
    if (!value.is_array()) throw nlohmann::json::type_error::create(302, "expected an array", &value);
    std::vector<float> values;
    values.reserve(value.size());
    for (const auto& x : value) values.push_back(readFloat(x));
    return values;
}

inline std::vector<double> readDoubles(const nlohmann::json& value) {
    if (!value.is_array()) throw nlohmann::json::type_error::create(302, "expected an array", &value);
    std::vector<double> values;
    values.reserve(value.size());
    for (const auto& x : value) values.push_back(readDouble(x));
    return values;
}

}  // namespace ombrisonic
