/*
 * Turns a parsed vocabulary file into a map from token id to text. Both layouts are all or nothing
 * on values, as a single non-string value rejects the document.
 */
#include "VocabularyJson.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace ombrisonic::vocabularyjson {

std::optional<int> tokenId(std::string_view key) {
    std::string_view digits = key;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. A second
    // sign, as in "+-5", then fails the digit check.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    // Checked after negation, so "-2147483648" passes while "2147483648" does not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<AsrVocabulary> fromJson(const nlohmann::json& json) {
    if (json.is_array()) {
        AsrVocabulary vocabulary;
        int id = 0;
        for (const auto& element : json) {
            if (!element.is_string()) return std::nullopt;
            vocabulary.emplace(id++, element.get<std::string>());
        }
        return vocabulary;
    }
    if (json.is_object()) {
        AsrVocabulary vocabulary;
        // All values are checked first, even those under keys that are later skipped: {"note": 3}
        // is rejected, whereas {"note": "x"} gives an empty vocabulary.
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string()) return std::nullopt;
        }
        for (const auto& [key, value] : json.items()) {
            // Different keys can name the same id, such as "7" and "07"; assignment lets the later
            // one win.
            if (auto id = tokenId(key)) vocabulary[*id] = value.get<std::string>();
        }
        return vocabulary;
    }
    return std::nullopt;
}

}  // namespace ombrisonic::vocabularyjson
