/*
 * Parses one JSON text up front and then serves typed lookups against the stored object. Getters
 * for mandatory fields go through required and the optional ones through present; both then check
 * the JSON type before converting. Apart from the constructor, which reports unusable text itself,
 * errors go out through fail.
 */
#include "PocketTtsSmallJson.h"

#include <cmath>
#include <limits>

namespace ombrisonic::pocketsmalljson {

using PocketTtsConstantsLoader::LoadError;

// The file argument only labels error messages; nothing is opened here.
Reader::Reader(const std::string& text, std::string file) : file_(std::move(file)) {
    try {
        object_ = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw LoadError::malformed(file_ + ": not valid JSON: " + error.what());
    }
    // An array or a bare number also parses as valid JSON, but the key lookups below need an
    // object.
    if (!object_.is_object()) throw LoadError::malformed(file_ + ": not a JSON object");
}

// Declared noreturn, so callers can use a value right after their check, and integerValue can end
// on this call without a return.
void Reader::fail(const std::string& key, const std::string& problem) const {
    throw LoadError::malformed(file_ + ": key \"" + key + "\" " + problem);
}

// The reference points into object_, so it must not outlive the Reader. A key holding null counts
// as found and is then refused by the caller's type check.
const nlohmann::json& Reader::required(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end()) fail(key, "is missing");
    return *it;
}

const nlohmann::json* Reader::present(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

std::int64_t Reader::integerValue(const nlohmann::json& value, const std::string& key) const {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values. 9223372036854775808 would otherwise be converted to a signed type that cannot hold
    // it.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail(key, "is out of range");
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // An integral number written with a fraction part (16.0) is accepted; 2^63 is not in range.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            // The range test keeps this cast defined. 16.5 fails the trunc comparison and 1e19 the
            // upper bound, so both reach the fail below.
            return static_cast<std::int64_t>(number);
        }
    }
    fail(key, "must be an integer");
}

std::int64_t Reader::integer(const char* key) const { return integerValue(required(key), key); }

std::optional<std::int64_t> Reader::optionalInteger(const char* key) const {
    const auto* value = present(key);
    if (!value) return std::nullopt;
    return integerValue(*value, key);
}

double Reader::number(const char* key) const {
    const auto& value = required(key);
    // Integers pass too, so 1 is read as 1.0.
    if (!value.is_number()) fail(key, "must be a number");
    return value.get<double>();
}

std::optional<double> Reader::optionalNumber(const char* key) const {
    const auto* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_number()) fail(key, "must be a number");
    return value->get<double>();
}

std::string Reader::string(const char* key) const {
    const auto& value = required(key);
    if (!value.is_string()) fail(key, "must be a string");
    return value.get<std::string>();
}

std::optional<std::string> Reader::optionalString(const char* key) const {
    const auto* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "must be a string");
    return value->get<std::string>();
}

bool Reader::boolean(const char* key) const {
    const auto& value = required(key);
    if (!value.is_boolean()) fail(key, "must be a boolean");
    return value.get<bool>();
}

std::optional<bool> Reader::optionalBoolean(const char* key) const {
    const auto* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(key, "must be a boolean");
    return value->get<bool>();
}

std::vector<std::string> Reader::strings(const char* key) const {
    const auto& value = required(key);
    if (!value.is_array()) fail(key, "must be a list of strings");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string()) fail(key, "must be a list of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// For example, {"a": [1, 16.0]} gives a with {1, 16}. Errors name the outer key, not the entry
// inside it.
std::map<std::string, std::vector<std::int64_t>> Reader::shapes(const char* key) const {
    const auto& value = required(key);
    if (!value.is_object()) fail(key, "must be an object of integer lists");
    std::map<std::string, std::vector<std::int64_t>> out;
    for (const auto& [name, dims] : value.items()) {
        if (!dims.is_array()) fail(key, "must be an object of integer lists");
        std::vector<std::int64_t> shape;
        for (const auto& dim : dims) {
            // Non-numbers get the list message here, while a number such as 1.5 passes and is
            // refused by integerValue.
            if (!dim.is_number()) fail(key, "must be an object of integer lists");
            shape.push_back(integerValue(dim, key));
        }
        out.emplace(name, std::move(shape));
    }
    return out;
}

}  // namespace ombrisonic::pocketsmalljson
